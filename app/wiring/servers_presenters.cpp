// The presenters of the servers and keys screens.

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include "app/app_objects.h"
#include "app/features/servers/keys_presenter.h"
#include "app/features/servers/server_link_presenter.h"
#include "app/features/servers/servers_presenter.h"

namespace zanvi {

void addServersPresenters(PresenterFactories& factories) {
  factories["servers"] = [](AppObjects& o, QObject* owner) -> QObject* {
    return new ServersPresenter(ServersPresenter::Deps{*o.servers, *o.vpn, *o.auth, *o.fx}, owner);
  };
  factories["serverLink"] = [](AppObjects& o, QObject* owner) -> QObject* {
    AuthState* auth = o.auth.get();
    ServerLinkPresenter::Ports ports;
    ports.signedIn = [auth] { return auth->signedIn(); };
    ports.fetchLink = [auth](QString serverId) { return auth->api().vpnLink(std::move(serverId)); };
    ports.copyText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    ports.openUrl = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
    return new ServerLinkPresenter(std::move(ports), owner);
  };
  factories["keys"] = [](AppObjects& o, QObject* owner) -> QObject* {
    KeysPresenter::Ports ports;
    ports.clipboardText = [] { return QGuiApplication::clipboard()->text(); };
    return new KeysPresenter(KeysPresenter::Deps{*o.servers, *o.vpn, *o.fx, *o.nav},
                             std::move(ports), owner);
  };
}

}  // namespace zanvi
