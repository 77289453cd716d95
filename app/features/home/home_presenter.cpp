/*
 * Turns the state of the tunnel service, the connect flow, the settings and the console into the
 * texts, colours and button states of the home screen, and turns presses into flow calls or
 * navigation. Any source's changed() leads to notifyChanges, which re-reads the properties and
 * signals those whose value differs. Most getters start from modeValue, where a flow fetching a
 * key outranks the service's state. The getters compute from live state, so the stored snapshot
 * serves for comparison alone. Port functions may be left empty, and each is tested before it is
 * called.
 */
#include "app/features/home/home_presenter.h"

#include <QMetaProperty>

#include <QCoro/QCoroTask>
#include <QTime>
#include <QVariantMap>

#include <exception>

#include "app/core/capitals.h"
#include "app/core/detached_task.h"
#include "app/core/diagnostics.h"
#include "app/core/fx/app_fx.h"
#include "app/core/l10n/l.h"
#include "app/core/storage/app_prefs.h"
#include "app/core/vpn/console_log.h"
#include "app/core/vpn/vpn_service.h"
#include "app/features/home/connect_flow.h"
#include "app/features/shell/nav_state.h"

namespace zanvi {

namespace {

QString twoDigits(qint64 value) {
  // Pads to two places with zeros but does not cut longer numbers: 7 gives "07", 123 stays "123".
  return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

HomePresenter::HomePresenter(Deps deps, Ports ports, const QList<QObject*>& sources,
                             QObject* parent)
    : QObject(parent),
      _vpn(deps.vpn),
      _flow(deps.flow),
      _prefs(deps.prefs),
      _fx(deps.fx),
      _nav(deps.nav),
      _console(deps.console),
      _ports(std::move(ports)) {
  // The caller's extra sources stand for whatever the ports read from, such as the selected
  // server; a port whose owner is not in this list would change without the screen noticing.
  QList<QObject*> all = sources;
  all << &_vpn << &_flow << &_prefs << &_console;
  for (QObject* source : all) {
    // The sources are plain QObject pointers with no shared base that declares changed(), so the
    // connection is made by name. A misspelt or missing signal shows up as a run-time warning, not
    // a compile error.
    QObject::connect(source, SIGNAL(changed()), this, SLOT(notifyChanges()));
  }
  // Takes the first snapshot, which already runs the getters; the references and ports they use
  // must therefore be set in the initialiser list above. Starting at propertyOffset skips the
  // properties inherited from QObject, so slot 0 of _shown holds the first property this class
  // declares.
  const QMetaObject* meta = metaObject();
  for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
    _shown.push_back(meta->property(i).read(this));
  }
}

// One slot serves every source, so a getter may mix several of them without its own wiring. The
// loop must cover the same range as the constructor's, or the index into _shown would point at
// another property's value.
void HomePresenter::notifyChanges() {
  const QMetaObject* meta = metaObject();
  for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
    const QMetaProperty property = meta->property(i);
    QVariant now = property.read(this);
    QVariant& before = _shown[i - meta->propertyOffset()];
    if (now != before) {
      // The new value is stored before the signal goes out. A handler that causes another pass
      // then finds this property unchanged and it is not signalled twice.
      before = std::move(now);
      // Direct connection runs the handlers now, before the next property is compared. They may
      // read other getters and get current values, even those whose own signal is still to come.
      property.notifySignal().invoke(this, Qt::DirectConnection);
    }
  }
}

bool HomePresenter::flowBusy() const {
  return _flow.fetchingKey();
}

HomePresenter::Mode HomePresenter::modeValue() const {
  // The link is fetched before the service is asked to connect, so the service may still report
  // disconnected. Checking the flow first shows Connecting at once, and the main button then
  // cancels instead of starting again.
  if (flowBusy()) {
    return Mode::Connecting;
  }
  switch (_vpn.shownState()) {
    case VpnConnectionState::connecting:
      return Mode::Connecting;
    case VpnConnectionState::connected:
      return Mode::Connected;
    case VpnConnectionState::error:
      return Mode::Error;
    case VpnConnectionState::disconnected:
      break;
  }
  return Mode::Ready;
}

Tone HomePresenter::tone() const {
  switch (modeValue()) {
    case Mode::Connected:
      return Tone::Green;
    case Mode::Connecting:
      return Tone::Amber;
    // Ready shares red with Error: having no protection is shown as a warning, not as a neutral
    // state.
    default:
      return Tone::Red;
  }
}

QString HomePresenter::statusWord() const {
  switch (modeValue()) {
    case Mode::Connected:
      return L::t("Защищено", "Protected");
    case Mode::Connecting:
      return _vpn.checking() ? L::t("Проверка", "Checking") : L::t("Подключение", "Connecting");
    case Mode::Error:
      return blocked() ? L::t("Заблокировано", "Blocked") : L::t("Не удалось", "Failed");
    case Mode::Ready:
      break;
  }
  return L::t("Не защищено", "Not protected");
}

QString HomePresenter::formatElapsed(qint64 ms) {
  // Whole seconds are split by division, dropping the remainder: 3,725,000 ms is 3725 s and gives
  // "1:02:05", while 65,000 ms gives "01:05". Hours are neither padded nor wrapped into days, so
  // 90,000 s reads "25:00:00".
  const qint64 total = ms / 1000;
  const qint64 hours = total / 3600;
  const qint64 minutes = (total / 60) % 60;
  const qint64 seconds = total % 60;
  if (hours > 0) {
    return QString::number(hours) + ':' + twoDigits(minutes) + ':' + twoDigits(seconds);
  }
  return twoDigits(minutes) + ':' + twoDigits(seconds);
}

QString HomePresenter::formatBytes(qint64 bytes) {
  // Steps are powers of 1024 and precision grows with the unit: 1536 bytes round to "2 KB",
  // 5,242,880 give "5.0 MB" and 1,610,612,736 give "1.50 GB".
  if (bytes < 1024) {
    return QString::number(bytes) + L::t(" Б", " B");
  }
  if (bytes < 1048576) {
    return QString::number(qRound64(double(bytes) / 1024.0)) + L::t(" КБ", " KB");
  }
  if (bytes > 1073741823) {
    return QString::number(double(bytes) / 1073741824.0, 'f', 2) + L::t(" ГБ", " GB");
  }
  return QString::number(double(bytes) / 1048576.0, 'f', 1) + L::t(" МБ", " MB");
}

QString HomePresenter::timerText() const {
  if (modeValue() != Mode::Connected) {
    return {};
  }
  // Nothing here ticks: the timer text moves on when some source emits changed() and notifyChanges
  // reads it again.
  return formatElapsed(_vpn.stats().elapsedMs());
}

std::optional<VpnServerInfo> HomePresenter::currentServer() const {
  // The service's own server wins over the selection, so the texts about a session keep naming the
  // server it runs on even if another one is selected meanwhile.
  if (auto server = _vpn.currentServer()) {
    return server;
  }
  return _ports.selectedServer ? _ports.selectedServer() : std::nullopt;
}

std::optional<VpnServerInfo> HomePresenter::chipServer() const {
  // While a server can be picked, the chip must show the selection, because that is what
  // mainAction will start. After a failure the service may still name the old server, which is why
  // currentServer is not used here.
  if (pickable()) {
    return _ports.selectedServer ? _ports.selectedServer() : std::nullopt;
  }
  return currentServer();
}

bool HomePresenter::pickable() const {
  const Mode mode = modeValue();
  // This one test decides whether the main button starts or stops, whether the server list opens
  // and how the chip picks its server. A new mode has to be placed on one side here.
  return mode == Mode::Ready || mode == Mode::Error;
}

std::optional<QString> HomePresenter::errorText() const {
  // The service's message comes first; the flow's error fills in when the service has none.
  if (auto message = _vpn.errorMessage()) {
    return message;
  }
  return _flow.error();
}

QString HomePresenter::protocolText(const VpnServerInfo& server) const {
  if (!server.real) {
    return L::t("ДЕМО", "DEMO");
  }
  // The setting tells what the next connection would use. During a session the service's answer
  // replaces it, so switching the setting while connected through the proxy still reads "· PROXY".
  bool tunnel = _prefs.desktopTunnel();
  if (_vpn.state() == VpnConnectionState::connected) {
    tunnel = _vpn.tunnelActive();
  }
  return server.protocolLabel() +
         (tunnel ? L::t(" · ТУННЕЛЬ", " · TUNNEL") : L::t(" · ПРОКСИ", " · PROXY"));
}

QString HomePresenter::subline() const {
  return sublineLead() + sublineExit();
}

QString HomePresenter::sublineExit() const {
  if (modeValue() != Mode::Connected) {
    return {};
  }
  const auto exit = _vpn.exitText();
  // Brings its own leading separator, so subline can append it directly and an absent exit leaves
  // no stray dot.
  return exit ? (QStringLiteral(" · ") + L::t("выход ", "exit ") + *exit).toUpper() : QString();
}

QString HomePresenter::sublineLead() const {
  const auto server = currentServer();
  switch (modeValue()) {
    case Mode::Connected: {
      QStringList parts;
      // The start of the session, told back from its running time.
      if (_vpn.state() == VpnConnectionState::connected) {
        // With 2,700,000 ms elapsed at 14:30 this gives 13:45. Now and the elapsed time advance
        // together and seconds are left out, so the text stays steady during a session.
        const QDateTime since = QDateTime::currentDateTime().addMSecs(-_vpn.stats().elapsedMs());
        parts << L::t("с ", "since ") + since.toString(QStringLiteral("HH:mm"));
      }
      if (server) {
        // An own key is named by its city field, a network server by its id. Collecting parts in a
        // list keeps the separators right when the time or the server is absent.
        parts << (server->isCustom() ? server->city : server->id);
        parts << protocolText(*server);
      }
      return parts.join(QStringLiteral(" · ")).toUpper();
    }
    case Mode::Connecting:
      return server ? (server->label() + QStringLiteral(" · ") + protocolText(*server)).toUpper()
                    : QString();
    case Mode::Error:
      // The error may name a file: its path keeps its case.
      return capitalsKeepingPaths(
          errorText().value_or(L::t("неизвестная ошибка", "unknown error")));
    case Mode::Ready:
      break;
  }
  const QString name =
      !server ? QStringLiteral("—") : (server->isCustom() ? server->city : server->label());
  return (L::t("трафик виден провайдеру · ", "your ISP can see your traffic · ") + name).toUpper();
}

QString HomePresenter::chipCode() const {
  const auto server = chipServer();
  return server ? server->countryCode.toUpper() : QStringLiteral("—");
}

QString HomePresenter::chipTitle() const {
  const auto server = chipServer();
  return server ? server->cityName() : QStringLiteral("—");
}

QString HomePresenter::chipSubline() const {
  const auto server = chipServer();
  if (!server) {
    return {};
  }
  QString text;
  // Order matters: an own key is recognised first and shows its host, then a demo server, and only
  // network servers reach the latency lookup. A server "de-1" measured at 42 ms gives "DE-1 · 42
  // MS".
  if (server->isCustom()) {
    text = server->customHost() + QStringLiteral(" · ") + server->protocolLabel();
  } else if (!server->real) {
    text = server->id + L::t(" · демо", " · demo");
  } else if (auto ms = _ports.latencyOf ? _ports.latencyOf(server->id) : std::nullopt) {
    text = server->id + QStringLiteral(" · ") + QString::number(*ms) + L::t(" мс", " ms");
  } else {
    // Reached when no latency is known or no latency port was given.
    text = server->id + QStringLiteral(" · vless");
  }
  return text.toUpper();
}

QString HomePresenter::metricLabel() const {
  switch (modeValue()) {
    case Mode::Connected:
      return L::t("трафик", "traffic").toUpper();
    case Mode::Connecting:
      return L::t("этап", "stage").toUpper();
    case Mode::Error:
      return L::t("статус", "status").toUpper();
    case Mode::Ready:
      break;
  }
  return L::t("режим", "mode").toUpper();
}

QString HomePresenter::metricValue() const {
  switch (modeValue()) {
    case Mode::Connected: {
      const VpnSessionStats stats = _vpn.stats();
      return formatBytes(stats.bytesUp + stats.bytesDown).toUpper();
    }
    case Mode::Connecting: {
      // While the flow fetches the link, the service's phase does not describe this step, so the
      // key stage is set here instead.
      const ConnectPhase phase = flowBusy() ? ConnectPhase::key : _vpn.phase();
      switch (phase) {
        case ConnectPhase::key:
          return L::t("ключ", "key").toUpper();
        case ConnectPhase::permission:
          return L::t("доступ", "access").toUpper();
        case ConnectPhase::core:
          return L::t("ядро", "core").toUpper();
        case ConnectPhase::handshake:
          return L::t("сцепка", "latch").toUpper();
        case ConnectPhase::none:
          break;
      }
      // With no phase to name, a running check is shown if there is one, otherwise a dash.
      return _vpn.checking() ? L::t("проверка", "check").toUpper() : QStringLiteral("—");
    }
    case Mode::Error:
      return L::t("ошибка", "error").toUpper();
    case Mode::Ready:
      break;
  }
  const auto server = chipServer();
  // Ready mode describes the server a press would use. With none selected, both tests fail and the
  // network's name is shown.
  if (server && server->isCustom()) {
    return L::t("свой ключ", "own key").toUpper();
  }
  if (server && !server->real) {
    return L::t("демо", "demo").toUpper();
  }
  return L::t("сеть Zanvi", "Zanvi network").toUpper();
}

QString HomePresenter::buttonLabel() const {
  switch (modeValue()) {
    case Mode::Connecting:
      return L::t("Отменить", "Cancel").toUpper();
    case Mode::Connected:
      return L::t("Отключить", "Disconnect").toUpper();
    case Mode::Error:
      // Both words lead to the same start in mainAction; the choice only tells the user whether
      // traffic is being held back at the moment.
      return blocked() ? L::t("Переподключить", "Reconnect").toUpper()
                       : L::t("Повторить", "Retry").toUpper();
    case Mode::Ready:
      break;
  }
  return L::t("Подключить", "Connect").toUpper();
}

bool HomePresenter::blocked() const {
  // Going through modeValue clears the blocked wording as soon as a retry begins fetching its key,
  // even if the service still reports the block.
  return modeValue() == Mode::Error && _vpn.internetBlocked();
}

bool HomePresenter::buttonSolid() const {
  return pickable();
}

QString HomePresenter::buttonIcon() const {
  switch (modeValue()) {
    case Mode::Connecting:
      return {};
    case Mode::Error:
      return QStringLiteral("refresh");
    default:
      return QStringLiteral("power");
  }
}

bool HomePresenter::guest() const {
  // Without the port the user counts as signed in, so guest hints and the login path stay off.
  return _ports.guest && _ports.guest();
}

bool HomePresenter::guestHint() const {
  if (modeValue() != Mode::Ready || !guest()) {
    return false;
  }
  const auto server = _ports.selectedServer ? _ports.selectedServer() : std::nullopt;
  // The hint concerns servers that need an account, so demo servers and own keys are left out.
  return server && server->real && !server->isCustom();
}

QString HomePresenter::planTag() const {
  if (guest()) {
    return L::t("демо", "demo").toUpper();
  }
  const QString plan = _ports.plan ? _ports.plan() : QString();
  // An empty plan name, or no plan port, is shown as "FREE". Guests were answered above, before
  // the plan is read.
  return (plan.isEmpty() ? QStringLiteral("free") : plan).toUpper();
}

Mood HomePresenter::mascotMood() const {
  switch (modeValue()) {
    case Mode::Connecting:
      return Mood::Working;
    case Mode::Connected:
      return Mood::Happy;
    case Mode::Error:
      return Mood::Error;
    case Mode::Ready:
      break;
  }
  return Mood::Idle;
}

double HomePresenter::brandStrength() const {
  switch (modeValue()) {
    case Mode::Connected:
      return 1.0;
    case Mode::Connecting:
      return 0.7;
    default:
      return 0.38;
  }
}

QString HomePresenter::sideStatus() const {
  // Applies the same precedence as modeValue, but keeps the service's own state type. The error
  // case is thus reached only when the flow is idle, which lets it ask internetBlocked directly.
  const VpnConnectionState state = flowBusy() ? VpnConnectionState::connecting : _vpn.shownState();
  switch (state) {
    case VpnConnectionState::connecting:
      return (_vpn.checking() ? L::t("проверка", "checking") : L::t("подключение", "connecting"))
          .toUpper();
    case VpnConnectionState::connected:
      return L::t("защищено", "protected").toUpper();
    case VpnConnectionState::error:
      return (_vpn.internetBlocked() ? L::t("заблокировано", "blocked")
                                     : L::t("не удалось", "failed"))
          .toUpper();
    case VpnConnectionState::disconnected:
      break;
  }
  return L::t("не защищено", "not protected").toUpper();
}

QString HomePresenter::sideServer() const {
  const auto server = currentServer();
  if (!server) {
    return QStringLiteral("—");
  }
  if (server->isCustom()) {
    // Keeps the part before the first separator, since the side panel has little room: a label
    // "VLESS · TCP" becomes "VLESS".
    const QString protocol = server->protocolLabel().section(QStringLiteral(" · "), 0, 0);
    return (server->city + QStringLiteral(" · ") + protocol).toUpper();
  }
  // The catalogue's flag is used until a session is up; then the service's answer on whether the
  // tunnel is real decides between "vless" and "demo".
  bool vless = server->real;
  if (_vpn.state() == VpnConnectionState::connected) {
    vless = _vpn.isRealTunnel();
  }
  return (server->id + (vless ? QStringLiteral(" · vless") : L::t(" · демо", " · demo"))).toUpper();
}

QString HomePresenter::accountTitle() const {
  if (guest()) {
    return L::t("Войти", "Sign in");
  }
  return _ports.email ? _ports.email() : QString();
}

QString HomePresenter::accountSubline() const {
  if (guest()) {
    return L::t("демо без аккаунта", "demo, no account");
  }
  const QString plan = _ports.plan ? _ports.plan() : QString();
  return (L::t("тариф ", "plan ") + (plan.isEmpty() ? QStringLiteral("free") : plan)).toUpper();
}

QVariantList HomePresenter::consoleTail() const {
  // Indexed by the numeric value of ConsoleTone, so the order must follow that enum. A new tone
  // needs its mark here, or the lookup would read past the end.
  static const char* const kMarks[] = {"·", "+", "~", "!"};
  const QList<ConsoleEntry> entries = _console.tail(kWideConsoleCount);
  QVariantList lines;
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const ConsoleEntry& entry = entries[i];
    // Times are converted to local for display. fromUtf8 is needed because the first mark takes
    // more than one byte, and the last flag is true for the final entry of the tail.
    lines << QVariant::fromValue(ConsoleLine{
        entry.time.toLocalTime().toString(QStringLiteral("HH:mm:ss")),
        QString::fromUtf8(kMarks[static_cast<int>(entry.tone)]), entry.text,
        entry.tone == ConsoleTone::warn, entry.tone == ConsoleTone::err, i == entries.size() - 1});
  }
  return lines;
}

int HomePresenter::narrowConsoleCount() const {
  return modeValue() == Mode::Connected ? 4 : 6;
}

void HomePresenter::mainAction(QObject* item) {
  _fx.tap();
  ViewContextPtr view =
      _ports.viewContext ? _ports.viewContext(item) : std::make_shared<ItemViewContext>(item);
  if (pickable()) {
    // The old error is dropped before the selection is looked up, so a press with no server
    // selected still clears the message and then does nothing more.
    _flow.clearError();
    const auto server = _ports.selectedServer ? _ports.selectedServer() : std::nullopt;
    if (!server) {
      return;
    }
    // The coroutine takes the view and the server by value, so it can go on after this method
    // returns. The callback captures the console's address rather than the presenter; the console
    // must outlive the task, as it writes the failure there.
    runDetached(_flow.start(std::move(view), *server), QStringLiteral("connect flow"),
                [console = &_console](const QString& why) { console->err(why); });
  } else {
    // Connecting and Connected both end here, so one press cancels an attempt or closes a session.
    runDetached(_flow.stop(std::move(view)), QStringLiteral("connect flow"),
                [console = &_console](const QString& why) { console->err(why); });
  }
}

// Stops in whatever mode the screen is in. After an error the main button would start again, so
// this is the way to end things from there.
void HomePresenter::disconnectAction(QObject* item) {
  _fx.tap();
  ViewContextPtr view =
      _ports.viewContext ? _ports.viewContext(item) : std::make_shared<ItemViewContext>(item);
  runDetached(_flow.stop(std::move(view)), QStringLiteral("connect flow"),
              [console = &_console](const QString& why) { console->err(why); });
}

void HomePresenter::openServers() {
  // Checked before the tap effect, so a press during a connection gives no response at all.
  if (!pickable()) {
    return;
  }
  _fx.tap();
  _nav.go(NavState::Tab::Servers);
}

void HomePresenter::openAccount(QObject* item) {
  // A guest's press ends here even without a login port, so a guest is not taken to the settings
  // tab by it.
  if (guest()) {
    if (_ports.pushLogin) {
      _ports.pushLogin(_ports.viewContext ? _ports.viewContext(item)
                                          : std::make_shared<ItemViewContext>(item));
    }
    return;
  }
  _nav.go(NavState::Tab::Settings);
}

}  // namespace zanvi
