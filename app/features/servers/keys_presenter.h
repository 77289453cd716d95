#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <functional>

namespace zanvi {

class AppFx;
class NavState;
class ServersState;
class VpnService;
struct ImportResult;

// The keys screen: the user's own keys as rows, their import, check, rename and removal, and
// the status line under the input field. Rows are maps {id, code, name, host, tags, noAnswer,
// warnings, selected, online}; tags are {text, tone}.
class KeysPresenter : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(bool hasKeys READ hasKeys NOTIFY changed)
  Q_PROPERTY(bool checking READ checking NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString status READ status NOTIFY changed)  // empty when none
  Q_PROPERTY(bool statusError READ statusError NOTIFY changed)

 public:
  struct Deps {
    ServersState& servers;
    VpnService& vpn;
    AppFx& fx;
    NavState& nav;
  };
  struct Ports {
    std::function<QString()> clipboardText;
  };

  KeysPresenter(Deps deps, Ports ports, QObject* parent = nullptr);

  QString subtitle() const;
  QVariantList rows() const;
  bool hasKeys() const;
  bool checking() const;
  bool busy() const { return busy_; }
  QString status() const { return status_; }
  bool statusError() const { return statusError_; }

  // After the first frame, and the "Check" button: every key's reachability.
  Q_INVOKABLE void check();
  // Imports the links and subscriptions in `text`; nothing happens for blank text.
  Q_INVOKABLE void importText(const QString& text);
  // Imports what the clipboard holds, shown in the field first.
  Q_INVOKABLE void paste();
  Q_INVOKABLE void select(const QString& id);
  // A name blank after trimming changes nothing.
  Q_INVOKABLE void rename(const QString& id, const QString& name);
  Q_INVOKABLE void remove(const QString& id);
  // The body of the removal question: name · host:port.
  Q_INVOKABLE QString removeQuestion(const QString& id) const;
  Q_INVOKABLE void goHome();

  // The status line after an import: {text, error}.
  static std::pair<QString, bool> importStatus(const ImportResult& result);

 signals:
  void changed();
  // The field takes `text` (a paste) or is emptied (a successful import).
  void fieldFilled(const QString& text);
  void fieldCleared();

 private:
  QCoro::Task<void> runImport(QString text);
  // A failed rename or removal ends in the status line, never escapes.
  QCoro::Task<void> guarded(QCoro::Task<void> change);
  void setStatus(const QString& text, bool error);

  ServersState& servers_;
  VpnService& vpn_;
  AppFx& fx_;
  NavState& nav_;
  Ports ports_;
  bool busy_ = false;
  QString status_;
  bool statusError_ = false;
};

}  // namespace zanvi
