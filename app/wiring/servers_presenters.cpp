// The presenters of the servers and keys screens.

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include "app/app_objects.h"
#include "app/features/servers/keys_presenter.h"
#include "app/features/servers/server_link_presenter.h"
#include "app/features/servers/servers_presenter.h"
#include "app/wiring/presenters.h"

namespace zanvi {

// The four shared objects are dereferenced here without a check, so they must exist before a page
// asks for its presenter.
ServersPresenter* Presenters::servers(QObject* owner) {
  AppObjects& o = _objects;
  return kept(
      new ServersPresenter(ServersPresenter::Deps{*o.servers, *o.vpn, *o.auth, *o.fx}, owner));
}

ServerLinkPresenter* Presenters::serverLink(QObject* owner) {
  AppObjects& o = _objects;
  // The ports hold this raw pointer and not the local reference `o`, so the auth state has to
  // outlive the presenter.
  AuthState* auth = o.auth.get();
  ServerLinkPresenter::Ports ports;
  ports.signedIn = [auth] { return auth->signedIn(); };
  // The id arrives by value and is moved on, so the request does not depend on a string of the
  // caller.
  ports.fetchLink = [auth](QString serverId) { return auth->api().vpnLink(std::move(serverId)); };
  ports.copyText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
  ports.openUrl = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
  return kept(new ServerLinkPresenter(std::move(ports), owner));
}

KeysPresenter* Presenters::keys(QObject* owner) {
  AppObjects& o = _objects;
  KeysPresenter::Ports ports;
  // Read at each call, so text copied after the screen opened is found too.
  ports.clipboardText = [] { return QGuiApplication::clipboard()->text(); };
  ports.selectionText = [] {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The selection is a second clipboard, filled by marking text, that X11 has and Windows lacks.
    // Without it the port returns an empty string.
    return clipboard->supportsSelection() ? clipboard->text(QClipboard::Selection) : QString();
  };
  return kept(new KeysPresenter(KeysPresenter::Deps{*o.servers, *o.vpn, *o.fx, *o.nav},
                                std::move(ports), owner));
}

}  // namespace zanvi
