#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

#include "app/features/servers/server_list_model.h"

namespace zanvi {

class AppFx;
class NavState;
class ServersState;
class VpnService;
struct ImportResult;

// The keys screen: the user's own keys as a list model (the roles of ServerListModel), their
// import, check, rename and removal, and the status line under the input field.
class KeysPresenter : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY countChanged)
  Q_PROPERTY(QObject* rows READ rows CONSTANT)
  Q_PROPERTY(bool hasKeys READ hasKeys NOTIFY countChanged)
  Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(QString status READ status NOTIFY statusChanged)  // empty when none
  Q_PROPERTY(bool statusError READ statusError NOTIFY statusChanged)
  Q_PROPERTY(int fieldLimit READ fieldLimit CONSTANT)
  Q_PROPERTY(QString fieldLimitText READ fieldLimitText CONSTANT)

 public:
  struct Deps {
    ServersState& servers;
    VpnService& vpn;
    AppFx& fx;
    NavState& nav;
  };
  struct Ports {
    std::function<QString()> clipboardText;
    // What a middle click pastes where the system has a selection; empty where it has none.
    std::function<QString()> selectionText;
  };

  // The most the add-key field holds. Its text is laid out and drawn whole on every change, so a
  // paste of megabytes froze the window for seconds and took gigabytes; this many characters
  // are some hundreds of links, and a longer list comes in as a subscription link.
  static constexpr int kFieldLimit = 50000;

  KeysPresenter(Deps deps, Ports ports, QObject* parent = nullptr);

  QString subtitle() const;
  ServerListModel* rows() const { return _rows; }
  bool hasKeys() const;
  bool checking() const;
  bool busy() const { return _busy; }
  QString status() const { return _status; }
  bool statusError() const { return _statusError; }
  int fieldLimit() const { return kFieldLimit; }
  QString fieldLimitText() const { return groupedNumber(kFieldLimit); }

  // After the first frame, and the "Check" button: every key's reachability.
  Q_INVOKABLE void check();
  // Imports the links and subscriptions in `text`; nothing happens for blank text.
  Q_INVOKABLE void importText(const QString& text);
  // Imports what the clipboard holds, shown in the field first; text longer than the field
  // takes is refused and said so.
  Q_INVOKABLE void paste();
  // What a paste into the field brings (`selection`: a middle click's), when it fits in `room`
  // characters; otherwise empty, and the status line says why.
  Q_INVOKABLE QString pasteFor(int room, bool selection);
  // The field would have held `length` characters: it kept its limit, the status line says so.
  Q_INVOKABLE void fieldOverflowed(int length);
  Q_INVOKABLE void select(const QString& id);
  // A name blank after trimming changes nothing.
  Q_INVOKABLE void rename(const QString& id, const QString& name);
  Q_INVOKABLE void remove(const QString& id);
  // The body of the removal question: name · host:port.
  Q_INVOKABLE QString removeQuestion(const QString& id) const;
  Q_INVOKABLE void goHome();

  // The status line after an import: {text, error}.
  static std::pair<QString, bool> importStatus(const ImportResult& result);
  // The status line for text of `length` characters, more than the field takes.
  static QString tooLongText(qsizetype length);
  // 2097152 as "2 097 152": digits in groups of three, as both languages write them.
  static QString groupedNumber(qsizetype number);

 signals:
  // The number of keys (subtitle, hasKeys).
  void countChanged();
  void checkingChanged();
  void busyChanged();
  void statusChanged();
  // The field takes `text` (a paste) or is emptied (a successful import).
  void fieldFilled(const QString& text);
  void fieldCleared();

 private:
  QCoro::Task<void> runImport(QString text);
  // A failed rename or removal ends in the status line, never escapes.
  QCoro::Task<void> guarded(QCoro::Task<void> change);
  void setStatus(const QString& text, bool error);
  void followCount();

  ServersState& _servers;
  AppFx& _fx;
  NavState& _nav;
  Ports _ports;
  ServerListModel* _rows;
  bool _busy = false;
  QString _status;
  bool _statusError = false;
  std::size_t _count = 0;
};

}  // namespace zanvi
