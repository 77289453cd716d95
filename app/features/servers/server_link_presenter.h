#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

#include "app/core/api/backend_types.h"

namespace zanvi {

// The link sheet of one network server: its share link for other VPN clients, fetched when
// the user is signed in, with copying and the subscription page.
class ServerLinkPresenter : public QObject {
  Q_OBJECT
  Q_PROPERTY(State state READ stateValue NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)  // the note while "signedOut" or "failed"
  Q_PROPERTY(QString link READ link NOTIFY changed)
  Q_PROPERTY(QString subscriptionUrl READ subscriptionUrl NOTIFY changed)  // empty when none
  Q_PROPERTY(bool copied READ copied NOTIFY changed)

 public:
  // QML compares by ServerLinkPresenter.Ready etc.
  enum class State { SignedOut, Loading, Failed, Ready };
  Q_ENUM(State)

  struct Ports {
    std::function<bool()> signedIn;
    std::function<QCoro::Task<VpnLinkResult>(QString serverId)> fetchLink;
    std::function<void(const QString& text)> copyText;
    std::function<void(const QString& url)> openUrl;
  };

  explicit ServerLinkPresenter(Ports ports, QObject* parent = nullptr);

  State stateValue() const { return _state; }
  // The state's name: "signedOut", "loading", "failed" or "ready".
  QString state() const;
  QString error() const { return _error; }
  QString link() const { return _result.link; }
  QString subscriptionUrl() const { return _result.subscriptionUrl.value_or(QString()); }
  bool copied() const { return _copied; }

  // Asks for the server's link; signed out, nothing is asked.
  Q_INVOKABLE void load(const QString& serverId);
  Q_INVOKABLE void copy();
  // Opens the subscription page in the browser; anything but an http(s) address is refused.
  Q_INVOKABLE void openSubscription();

 signals:
  void changed();

 private:
  QCoro::Task<void> fetch(QString serverId);

  Ports _ports;
  State _state = State::Loading;
  QString _error;
  VpnLinkResult _result;
  bool _copied = false;
};

}  // namespace zanvi
