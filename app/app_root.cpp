#include "app/app_root.h"

#include <QCoroSignal>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml>

#include <mutex>

#include "app/app_objects.h"

#include "app/core/brand_info.h"
#include "app/core/clock.h"
#include "app/core/diagnostics.h"
#include "app/core/fx/app_fx.h"
#include "app/core/fx/qt_sound_port.h"
#include "app/core/l10n/l.h"
#include "app/core/net/rule_set_probe.h"
#include "app/core/net/whitelist_probe.h"
#include "app/core/start_trace.h"
#include "app/core/storage/app_prefs.h"
#include "app/core/storage/custom_keys_store.h"
#include "app/core/storage/token_storage.h"
#include "app/core/ui/quick_ui_ports.h"
#include "app/core/vpn/console_log.h"
#include "app/core/vpn/demo_vpn_service.h"
#include "app/core/vpn/desktop_bridge.h"
#include "app/core/vpn/desktop_channel.h"
#include "app/core/vpn/desktop_vless_service.h"
#include "app/core/vpn/tunnel_check.h"
#include "app/core/vpn/vpn_switch.h"
#include "app/features/auth/auth_state.h"
#include "app/features/home/connect_flow.h"
#include "app/features/servers/servers_state.h"
#include "app/features/shell/nav_state.h"
#include "app/features/shell/shell_controller.h"
#include "app/theme/theme_fonts.h"

void qml_register_types_Zanvi();

namespace zanvi {

namespace {

// Effects of a root that must stay quiet (tests, the screenshot tour).
class SilentSoundPort final : public SoundPort {
 public:
  void configure() override {}
  void load(const QString&, const QString&) override {}
  void play(const QString&, double) override {}
  void releaseAll() override {}
};

NetworkVerdict toNetworkVerdict(NetVerdict verdict) {
  switch (verdict) {
    case NetVerdict::whitelist:
      return NetworkVerdict::whitelist;
    case NetVerdict::partial:
      return NetworkVerdict::partial;
    case NetVerdict::noInternet:
      return NetworkVerdict::noInternet;
    case NetVerdict::vpnOrAbroad:
      return NetworkVerdict::vpnOrAbroad;
    case NetVerdict::normal:
      break;
  }
  return NetworkVerdict::normal;
}

}  // namespace

// A QML item counts as shown while it is attached to a window.
ViewContextPtr viewContextFor(QObject* item) {
  return std::make_shared<ItemViewContext>(item, [](const QObject* object) {
    const auto* quickItem = qobject_cast<const QQuickItem*>(object);
    return quickItem != nullptr && quickItem->window() != nullptr;
  });
}

AppRoot::Options AppRoot::Options::isolatedIn(const QString& folder, Clock* clock) {
  Options options;
  options.prefsIniPath = folder + QStringLiteral("/prefs.ini");
  options.secureStore.folder = folder + QStringLiteral("/secure");
  options.secureStore.useKeyring = false;
  options.clock = clock;
  options.sounds = false;
  options.settings.backendBaseUrl = "http://127.0.0.1:9";
  return options;
}

AppRoot::AppRoot(channel::BinaryMessenger& messenger, Options options, QObject* parent)
    : QObject(parent),
      _messenger(messenger),
      _options(std::move(options)),
      _objects(std::make_unique<AppObjects>()) {}

AppRoot::~AppRoot() {
  dispose();
}

QCoro::Task<bool> AppRoot::start() {
  if (!open()) {
    co_return false;
  }
  co_await loaded();
  co_return true;
}

QCoro::Task<void> AppRoot::loaded() {
  if (!_loaded) {
    co_await qCoro(this, &AppRoot::storesLoaded);
  }
}

bool AppRoot::isLoaded() const {
  return _loaded;
}

void AppRoot::whenLoaded(QObject* context, std::function<void()> then) {
  if (_loaded) {
    then();
    return;
  }
  QObject::connect(this, &AppRoot::storesLoaded, context, std::move(then),
                   Qt::SingleShotConnection);
}

// The secure store's part of the start: the session (or the guest), then the own keys. It runs
// on the store's thread while the window is built and drawn, so a keyring slow to answer holds
// back neither; the screens follow the objects' changes when it is done.
QCoro::Task<void> AppRoot::loadStores() {
  QPointer<AppRoot> self(this);
  AppObjects& o = *_objects;
  co_await o.auth->restoreSession();
  if (!self) {
    co_return;
  }
  if (o.auth->status() == AuthStatus::signedOut) {
    o.auth->continueAsGuest();
  }
  startTrace::mark("session");
  co_await o.servers->loadCustom();
  if (!self) {
    co_return;
  }
  startTrace::mark("keys");
  _loaded = true;
  emit storesLoaded();
}

bool AppRoot::open() {
  AppObjects& o = *_objects;
  o.settings = _options.settings;
  o.clock = _options.clock != nullptr ? _options.clock : &Clock::system();

  // The settings first: the language decides every text built from here on.
  o.prefs = _options.prefsIniPath.isEmpty() ? std::make_unique<AppPrefs>()
                                            : std::make_unique<AppPrefs>(_options.prefsIniPath);
  o.prefs->init();
  const QString language = o.prefs->language();
  auto applyLanguage = [](const QString& value) {
    L::init(value == QLatin1String("system") ? std::nullopt : std::optional<QString>(value));
  };
  applyLanguage(language);
  // Connected before any view: the language is switched before the frame rebuilds for it.
  QObject::connect(o.prefs.get(), &AppPrefs::changed, this,
                   [prefs = o.prefs.get(), applyLanguage, last = language]() mutable {
                     if (prefs->language() != last) {
                       last = prefs->language();
                       applyLanguage(last);
                     }
                   });
  startTrace::mark("settings");

  if (_options.sounds) {
    o.sound = std::make_unique<QtSoundPort>();
  } else {
    o.sound = std::make_unique<SilentSoundPort>();
  }
  o.fx = std::make_unique<AppFx>(*o.prefs, *o.sound, o.haptics);

  o.secureStore = std::make_unique<SecureStore>(_options.secureStore);
  o.tokens = std::make_unique<TokenStorage>(*o.secureStore);
  o.auth = std::make_unique<AuthState>(*o.tokens, _options.settings);

  // The host channel comes first: the catalogue measures own keys through the host's probe.
  o.channel = std::make_unique<DesktopChannel>(_messenger);
  o.bridge = std::make_unique<DesktopBridge>(*o.channel);

  o.customKeys = std::make_unique<CustomKeysStore>(*o.secureStore);
  ServersStateOptions serverOptions;
  serverOptions.tcpProbe = [bridge = o.bridge.get()](QString host, int port) {
    return bridge->probe(std::move(host), port);
  };
  o.servers = std::make_unique<ServersState>(*o.prefs, *o.customKeys, o.auth->api(),
                                             std::move(serverOptions));
  // Started here, finished later: see loadStores.
  [[maybe_unused]] auto stores = loadStores();
  DesktopVlessService::Ports vpnPorts;
  vpnPorts.checkTunnel = _options.checkTunnel;
  if (!vpnPorts.checkTunnel) {
    vpnPorts.checkTunnel =
        [targets = TunnelCheckTargets::of(_options.settings)](std::optional<ProxyEndpoint> proxy) {
          return checkTunnel(targets, std::move(proxy));
        };
  }
  o.realVpn = std::make_unique<DesktopVlessService>(
      *o.channel, *o.bridge, *o.clock, _options.settings.ruleSetBase, std::move(vpnPorts));
  o.demoVpn = std::make_unique<DemoVpnService>(*o.clock);
  o.vpn = std::make_unique<VpnSwitch>(*o.realVpn, *o.demoVpn);
  o.console = std::make_unique<ConsoleLog>();
  o.console->add(ConsoleLog::firstLine(), ConsoleTone::info);
  o.nav = std::make_unique<NavState>();
  o.ui = std::make_unique<QuickUiPorts>();

  ConnectFlow::Ports flowPorts;
  AuthState* auth = o.auth.get();
  ServersState* servers = o.servers.get();
  const BuildSettings settings = _options.settings;
  flowPorts.signedIn = [auth] { return auth->signedIn(); };
  flowPorts.fetchLink = [auth](QString serverId) -> QCoro::Task<QString> {
    const VpnLinkResult result = co_await auth->api().vpnLink(serverId);
    co_return result.link;
  };
  flowPorts.firstDemoServer = [] {
    const std::vector<VpnServerInfo> demo = ServersState::demoServers();
    return demo.empty() ? std::nullopt : std::optional<VpnServerInfo>(demo.front());
  };
  flowPorts.selectServer = [servers](const VpnServerInfo& server) { servers->select(server); };
  flowPorts.missingRuleSets = [settings]() -> QCoro::Task<QStringList> {
    const std::vector<RuleSet> missing = co_await unreachableRuleSets(settings.ruleSetBase);
    QStringList tags;
    for (const RuleSet& set : missing) {
      tags << QString::fromStdString(set.tag());
    }
    co_return tags;
  };
  flowPorts.diagnoseNetwork = [settings]() -> QCoro::Task<std::optional<NetworkVerdict>> {
    WhitelistProbe probe(settings);
    const NetVerdict verdict = co_await probe.run();
    co_return toNetworkVerdict(verdict);
  };
  flowPorts.blockListSource = QString::fromStdString(settings.blockListSource);
  o.flow = std::make_unique<ConnectFlow>(
      ConnectFlow::Deps{*o.vpn, *o.bridge, *o.prefs, *o.fx, *o.console, *o.nav, *o.ui, *o.clock},
      std::move(flowPorts));
  o.l = std::make_unique<LQml>();
  o.brand = std::make_unique<BrandInfo>(QString::fromStdString(settings.siteCaption),
                                        QString::fromStdString(settings.tagline));

  startTrace::mark("objects");
  registerForQml();
  startTrace::mark("fonts");
  _engine = std::make_unique<QQmlApplicationEngine>();
  _engine->setProperty("zanviRoot", QVariant::fromValue<QObject*>(this));
  _engine->load(QUrl(QStringLiteral("qrc:/zanvi/app/qml/Root.qml")));
  QQuickWindow* built = window();
  if (built == nullptr) {
    diagnostic(QStringLiteral("the main window could not be built"));
    return false;
  }
  startTrace::mark("window");
  holdInputUntilLoaded(built);
  // Not waited for: the sounds (effects stay silent until they are loaded) and the server
  // list (the screens redraw when it arrives; it asks with the restored session). Both start
  // on the turn after the first frame, so neither the audio system nor the network stack
  // delays it or its delivery.
  QObject::connect(
      built, &QQuickWindow::frameSwapped, this,
      [this] {
        QTimer::singleShot(0, this, [this] {
          _objects->fx->init();
          whenLoaded(this, [o = _objects.get()] {
            o->started = true;
            [[maybe_unused]] auto refresh = o->servers->refresh();
          });
        });
      },
      Qt::SingleShotConnection);
  return true;
}

// Until the session and the own keys are known the window draws, but takes no clicks or keys:
// nothing can be imported, connected or signed into over a state about to be replaced. With a
// keyring that answers this lasts a few milliseconds past the first frame.
void AppRoot::holdInputUntilLoaded(QQuickWindow* window) {
  if (_loaded) {
    return;
  }
  class InputHold final : public QObject {
   public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override {
      switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
          return true;
        default:
          return false;
      }
    }
  };
  // On the application: shortcuts are matched before the window sees the key.
  auto* hold = new InputHold(window);
  QCoreApplication::instance()->installEventFilter(hold);
  // Taken off at once, not with the deletion: input right after the load must reach the window.
  whenLoaded(hold, [hold] {
    QCoreApplication::instance()->removeEventFilter(hold);
    hold->deleteLater();
  });
}

QQuickWindow* AppRoot::window() const {
  if (!_engine || _engine->rootObjects().isEmpty()) {
    return nullptr;
  }
  return qobject_cast<QQuickWindow*>(_engine->rootObjects().constFirst());
}

QQmlApplicationEngine* AppRoot::engine() const {
  return _engine.get();
}

void AppRoot::dispose() {
  _engine.reset();
  if (_objects->vpn) {
    _objects->vpn->dispose();
  }
}

AppPrefs& AppRoot::prefs() const {
  return *_objects->prefs;
}
AuthState& AppRoot::auth() const {
  return *_objects->auth;
}
ConsoleLog& AppRoot::console() const {
  return *_objects->console;
}
NavState& AppRoot::nav() const {
  return *_objects->nav;
}
VpnService& AppRoot::vpn() const {
  return *_objects->vpn;
}
ConnectFlow& AppRoot::flow() const {
  return *_objects->flow;
}

AppRoot* AppRoot::of(QQmlEngine* engine) {
  return qobject_cast<AppRoot*>(engine->property("zanviRoot").value<QObject*>());
}

AppObjects& AppRoot::objectsOf(QQmlEngine* engine) {
  return *of(engine)->_objects;
}

void AppRoot::registerForQml() {
  static std::once_flag once;
  std::call_once(once, [] {
    loadThemeFonts();
    // The module's types register when the engine first imports "Zanvi"; the reference keeps
    // the registration in the program, as nothing else in this static library points to it.
    volatile auto registration = &qml_register_types_Zanvi;
    Q_UNUSED(registration);
  });
}

void AppRoot::shellShown(QObject* controller, QObject* owner) {
  auto* shell = qobject_cast<ShellController*>(controller);
  if (shell == nullptr) {
    return;
  }
  // A block the kill switch kept through a crash of the app shows before anything else. Only
  // a user who turned the switch on can have one (turning it off lifts it): nobody else's start
  // asks the host anything.
  if (_objects->prefs->killSwitch()) {
    [[maybe_unused]] auto block = _objects->realVpn->findBlock();
  }
  // Whether to connect depends on the session and the selected key: once both are known.
  whenLoaded(shell, [shell, owner = QPointer<QObject>(owner)] {
    if (owner) {
      [[maybe_unused]] auto task = shell->maybeAutoConnect(viewContextFor(owner));
    }
  });
}

}  // namespace zanvi
