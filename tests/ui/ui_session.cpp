/*
 * Runs the application root inside the test process and drives it through window events. The
 * constructor prepares the environment and the host's end of the link, and boot builds the root on
 * the other end. The methods that reach the window, the catalogue or the console dereference that
 * root, so boot has to come first. Clicks, keys and resizes finish by settling the event loop, so
 * a check made right after them sees queued work applied.
 */
#include "ui_session.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QQmlApplicationEngine>
#include <QTest>
#include <QtQml>

#include "app/core/storage/app_prefs.h"
#include "app/core/vpn/console_log.h"

namespace zanvi::uitest {

namespace {

// Searches depth first, a parent before its children. A hidden item ends the search of its whole
// subtree, so a same-named item on a hidden page is passed over. Opacity is not looked at.
QQuickItem* findVisible(QQuickItem* item, const QString& name) {
  if (item == nullptr || !item->isVisible()) {
    return nullptr;
  }
  if (item->objectName() == name) {
    return item;
  }
  for (QQuickItem* child : item->childItems()) {
    if (QQuickItem* found = findVisible(child, name)) {
      return found;
    }
  }
  return nullptr;
}

// The network behind the healthy host: the tunnel check passes at once.
QCoro::Task<TunnelCheck> passedCheck() {
  co_return TunnelCheck{true, QStringLiteral("198.51.100.4"), QStringLiteral("NL"), {}};
}

}  // namespace

UiSession::UiSession() {
  // Set before boot creates the root, so that paths derived from these variables land in the
  // temporary home. They hold for the whole process, and the next session overwrites them.
  qputenv("HOME", home_.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home_.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home_.path() + "/data").toUtf8());
  link_ = std::make_unique<channel::InProcessLink>();
  // The host's side: every call is answered at once, the way a healthy host answers.
  host_ =
      std::make_unique<channel::MethodChannel>(link_->second(), "da.devezuvi.ved/desktop_vless");
  host_->setMethodCallHandler(
      [this](channel::MethodCall call, std::unique_ptr<channel::MethodResult> result) {
        // Recorded before anyone answers, so the list also holds calls that the test's own hook
        // takes over and calls that end as not implemented.
        hostCalls.push_back(call.method);
        // The hook gets the result by reference and ownership stays here, so a call it declines
        // can still be answered below. A hook that returns true must have answered.
        if (hostAnswer && hostAnswer(call, *result)) {
          return;
        }
        if (call.method == "network.check") {
          result->success(channel::ValueMap{});
        } else if (call.method == "helper.status") {
          result->success(channel::ValueMap{{"installed", true}, {"reachable", true}});
        } else if (call.method == "connect" && !connectErrorCode.empty()) {
          // Applies to each "connect" for as long as the code is set; "disconnect" still succeeds.
          result->error(connectErrorCode, connectErrorMessage);
        } else if (call.method == "connect" || call.method == "disconnect") {
          result->success(true);
        } else if (call.method == "stats") {
          result->success(channel::ValueList{std::int64_t(2048), std::int64_t(4096)});
        } else {
          result->notImplemented();
        }
      });
}

UiSession::~UiSession() {
  // The root and the host channel were built on the two ends of the link, so the link goes last.
  root_.reset();
  host_.reset();
  link_.reset();
}

bool UiSession::boot(const QString& language) {
  const QString prefsPath = home_.path() + "/prefs.ini";
  // Stored in a scope that closes before the root is built, so the root starts with these values.
  // With no language and no kill switch, nothing is written.
  if (!language.isEmpty() || killSwitch) {
    AppPrefs prefs(prefsPath);
    prefs.init();
    if (!language.isEmpty()) {
      prefs.setLanguage(language);
    }
    prefs.setKillSwitch(killSwitch);
  }
  AppRoot::Options options = AppRoot::Options::isolatedIn(home_.path(), &clock_);
  if (!backendBaseUrl.empty()) {
    options.settings.backendBaseUrl = backendBaseUrl;
  }
  options.checkTunnel = [](std::optional<ProxyEndpoint>) { return passedCheck(); };
  root_ = std::make_unique<AppRoot>(link_->first(), std::move(options));
  // Blocks on a nested event loop until the start task has finished.
  if (!QCoro::waitFor(root_->start())) {
    return false;
  }
  // The window's minimum keeps it wide; the tests also look at narrow layouts.
  window()->setMinimumSize(QSize(320, 480));
  window()->show();
  // The result is kept while the loop settles; a window that is not exposed in time makes boot
  // return false although the root exists.
  const bool exposed = QTest::qWaitForWindowExposed(window());
  settle();
  return exposed;
}

ServersState& UiSession::servers() const {
  const int type = qmlTypeId("Zanvi", 1, 0, "ServersState");
  return *root_->engine()->singletonInstance<ServersState*>(type);
}

QQuickItem* UiSession::find(const QString& name) const {
  return findVisible(window()->contentItem(), name);
}

QString UiSession::text(const QString& name) const {
  QQuickItem* item = find(name);
  // A missing item yields a marker with its name, so a failed comparison shows what was not found.
  return item != nullptr ? item->property("text").toString()
                         : QStringLiteral("<missing %1>").arg(name);
}

bool UiSession::click(const QString& name) {
  settle();
  // Positioners place their children when the window polishes, which a drawn frame forces:
  // without it a button of a page that just appeared may still sit on top of another.
  window()->grabWindow();
  QQuickItem* item = find(name);
  if (item == nullptr) {
    return false;
  }
  // Mapping to the scene takes in the offsets of all parents: an unscaled 100 by 40 button at (10,
  // 20) is clicked at (60, 40). Whatever lies on top there gets the click, so true means the item
  // was found, not that it reacted.
  const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
  settle();
  return true;
}

void UiSession::key(int key, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(window(), Qt::Key(key), modifiers);
  settle();
}

void UiSession::resize(int width, int height) {
  window()->resize(width, height);
  settle(10);
}

void UiSession::settle(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    QCoreApplication::sendPostedEvents();
    // Returns early when nothing is pending and otherwise stops after about 5 ms, so the default
    // five rounds don't wait for later timers.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
}

void UiSession::advance(std::chrono::milliseconds total, std::chrono::milliseconds step) {
  // Moves in whole steps: a total of 250 ms in steps of 100 advances the clock by 300. The step
  // must be positive, or the loop would not end.
  for (auto done = std::chrono::milliseconds(0); done < total; done += step) {
    clock_.advance(step);
    settle(2);
  }
}

namespace {

// Each visible item under `item` named `name`, in drawing order.
void collectNamed(QQuickItem* item, const QString& name, QList<QQuickItem*>& found) {
  // A missing panel arrives here as null and leaves the list empty.
  if (item == nullptr || !item->isVisible()) {
    return;
  }
  if (item->objectName() == name) {
    found << item;
  }
  for (QQuickItem* child : item->childItems()) {
    collectNamed(child, name, found);
  }
}

}  // namespace

QStringList UiSession::drawnConsoleTexts() const {
  QList<QQuickItem*> items;
  collectNamed(find(QStringLiteral("consolePanel")), QStringLiteral("consoleText"), items);
  QStringList texts;
  for (QQuickItem* item : items) {
    // An item faded to zero opacity still counts as visible, so both the text and its parent are
    // checked for opacity.
    if (item->opacity() > 0 && item->parentItem()->opacity() > 0) {
      texts << item->property("text").toString();
    }
  }
  return texts;
}

QStringList UiSession::drawnConsoleNames() const {
  // No screen reader runs beside the tests, so accessibility is switched on by hand before the
  // rows are asked for their names.
  QAccessible::setActive(true);
  QList<QQuickItem*> items;
  collectNamed(find(QStringLiteral("consolePanel")), QStringLiteral("consoleRow"), items);
  QStringList names;
  for (QQuickItem* item : items) {
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(item);
    const QString name = node != nullptr ? node->text(QAccessible::Name) : QString();
    if (!name.isEmpty()) {
      names << name;
    }
  }
  return names;
}

QStringList UiSession::consoleTexts() const {
  QStringList texts;
  for (const ConsoleEntry& entry : root_->console().entries()) {
    texts << entry.text;
  }
  return texts;
}

}  // namespace zanvi::uitest
