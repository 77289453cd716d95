// The shell's controller and the home screen's presenter.

#include <QGuiApplication>

#include "app/app_objects.h"
#include "app/features/home/home_presenter.h"
#include "app/features/shell/shell_controller.h"
#include "app/wiring/presenters.h"

namespace zanvi {

// Connects a new controller to the shared state through small functions. They copy raw pointers to
// the state objects, never the local references, so they stay usable after this method returns, as
// long as those objects live.
ShellController* Presenters::shell(QObject* owner) {
  AppObjects& o = _objects;
  AuthState* auth = o.auth.get();
  ServersState* servers = o.servers.get();
  VpnService* vpn = o.vpn.get();
  ShellController::Ports ports;
  ports.signedIn = [auth] { return auth->signedIn(); };
  ports.selectedServer = [servers] { return std::optional<VpnServerInfo>(servers->selected()); };
  ports.serversRefreshedAt = [servers] { return servers->refreshedAt(); };
  ports.serversFresh = [servers] { return servers->fresh(); };
  ports.networkServerCount = [servers] { return int(servers->networkServers().size()); };
  ports.demoServerCount = [] { return int(ServersState::demoServers().size()); };
  ports.probeLatencies = [servers, auth, vpn] {
    // Nothing waits for the task: the port returns without its result, and the named variable
    // merely holds the returned object. The two ports below work the same way.
    [[maybe_unused]] auto task = servers->probeLatency(*auth, *vpn);
  };
  ports.refreshServers = [servers] { [[maybe_unused]] auto task = servers->refresh(); };
  ports.refetchAccount = [auth] { [[maybe_unused]] auto task = auth->refreshAccountInfo(); };
  auto* controller = new ShellController(
      ShellController::Deps{*o.vpn, *o.flow, *o.fx, *o.console, *o.prefs, *o.clock},
      std::move(ports), owner);
  // The controller is the receiver in all three connections, so Qt drops them when it is destroyed
  // and no signal reaches a dead object.
  QObject::connect(o.auth.get(), &AuthState::changed, controller, &ShellController::onAuthChanged);
  QObject::connect(o.servers.get(), &ServersState::changed, controller,
                   &ShellController::onServersChanged);
  // The window's first activation is the start, which asks for the list itself after its
  // first frame: not a resume, and no network work before that frame.
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, controller,
                   [controller, started = &o.started](Qt::ApplicationState state) {
                     // `started` points at the shared flag and is read at each activation; a copy
                     // of its value would stay as it was when the controller was built.
                     if (state == Qt::ApplicationActive && *started) {
                       controller->onResumed();
                     }
                   });
  // Comes after the connections, so a change signalled during the start already reaches the
  // controller.
  controller->start();
  return kept(controller);
}

// The ports query the shared state at each call, so the presenter sees the current server, plan
// and email and not those from its creation.
HomePresenter* Presenters::home(QObject* owner) {
  AppObjects& o = _objects;
  HomePresenter::Ports ports;
  AuthState* auth = o.auth.get();
  ServersState* servers = o.servers.get();
  QuickUiPorts* ui = o.ui.get();
  ports.selectedServer = [servers] { return std::optional<VpnServerInfo>(servers->selected()); };
  ports.latencyOf = [servers](const QString& id) { return servers->latencyOf(id); };
  // True for the guest status alone; any other status, signed in or not, gives false.
  ports.guest = [auth] { return auth->status() == AuthStatus::guest; };
  ports.plan = [auth] { return auth->planText(); };
  ports.email = [auth] { return auth->emailText(); };
  ports.viewContext = viewContextFor;
  ports.pushLogin = [ui](ViewContextPtr view) {
    // The view is moved into the call because this lambda has no further use for it, and the push
    // is not awaited.
    [[maybe_unused]] auto task = ui->pushRoute(std::move(view), QStringLiteral("/login"));
  };
  return kept(
      new HomePresenter(HomePresenter::Deps{*o.vpn, *o.flow, *o.prefs, *o.fx, *o.nav, *o.console},
                        std::move(ports), {o.auth.get(), o.servers.get()}, owner));
}

}  // namespace zanvi
