// The real root, offscreen, with a scripted host: what a user sees and presses.

#include <QQmlProperty>

#include <functional>
#include <optional>
#include <vector>

#include "app/core/storage/app_prefs.h"
#include "app/core/ui/connection_look.h"
#include "app/core/vpn/console_log.h"
#include "app/core/vpn/vpn_service.h"
#include "app/features/servers/servers_state.h"
#include "app/features/shell/nav_state.h"
#include "ui_fixture.h"

namespace zanvi::uitest {
namespace {

using namespace std::chrono_literals;

// Runs the app root offscreen and checks what the shell and the home screen show as the
// connection, window size, tab and language change. Tests boot, act through clicks, keys or the
// root's own objects, let the app catch up with settle or advance, and then look items up by name.
// Where a connection is needed, most go through the guest's choice of a demo server, which takes
// the same path as a user's press. Checks read both the drawn items and the state behind them,
// since either could change without the other.
class ShellHome : public UiFixture {
 protected:
  // Needs a booted guest with the home screen in view, because the main button is pressed there.
  // For a guest that press opens the choice sheet instead of connecting, so the demo has to be
  // picked as a second step. The advance then carries the connection through to connected.
  void connectToDemo() {
    click(QStringLiteral("mainButton"));
    ASSERT_NE(find(QStringLiteral("choiceSheet")), nullptr) << "the guest choice sheet opens";
    click(QStringLiteral("sheetChoice_demo"));
    advance(6000ms);
    ASSERT_EQ(root().vpn().state(), VpnConnectionState::connected);
  }
};

TEST_F(ShellHome, FirstStartIsAGuestInTheSystemLanguage) {
  boot();  // empty store; the process runs with a Russian system locale
  EXPECT_EQ(text("statusWord"), QStringLiteral("НЕ ЗАЩИЩЕНО"));
  EXPECT_EQ(text("sideStatus"), QStringLiteral("НЕ ЗАЩИЩЕНО"));
  EXPECT_EQ(text("mainButton"), QStringLiteral("ПОДКЛЮЧИТЬ"));
  EXPECT_EQ(text("metricLabel"), QStringLiteral("РЕЖИМ"));
  EXPECT_EQ(text("metricValue"), QStringLiteral("СЕТЬ ZANVI"));
  EXPECT_NE(find(QStringLiteral("guestHint")), nullptr)
      << "a guest on a network server sees the hint";
  EXPECT_EQ(find(QStringLiteral("sessionTimer")), nullptr);
  // The platform the program runs on, in the console's first line and the side column.
#ifdef Q_OS_WIN
  const QString platform = QStringLiteral("windows");
#else
  const QString platform = QStringLiteral("linux");
#endif
  // Read by position, so nothing may be logged at start before the version line.
  EXPECT_EQ(root().console().entries().constFirst().text, "zanvi vpn 0.2.1 · " + platform);
  EXPECT_EQ(text("sideVersion"), "v0.2.1 · " + platform);
  // Every effect starts off: the pixel logo stands in for the mascot, no edge glow.
  EXPECT_NE(find(QStringLiteral("pixelLogo")), nullptr);
  EXPECT_EQ(find(QStringLiteral("mascot")), nullptr);
  EXPECT_EQ(find(QStringLiteral("edgeGlow")), nullptr);
  EXPECT_TRUE(hostCalls.empty()) << "nothing asks the host before the user does";
}

TEST_F(ShellHome, ConnectsAndDisconnectsADemoServerFromTheHomeScreen) {
  boot(QStringLiteral("en"));
  connectToDemo();
  EXPECT_EQ(text("statusWord"), QStringLiteral("PROTECTED"));
  EXPECT_EQ(text("sideStatus"), QStringLiteral("PROTECTED"));
  EXPECT_EQ(text("sideServer"), QStringLiteral("DE-FRA-1 · DEMO"));
  EXPECT_EQ(text("mainButton"), QStringLiteral("DISCONNECT"));
  EXPECT_EQ(text("metricLabel"), QStringLiteral("TRAFFIC"));
  EXPECT_EQ(find(QStringLiteral("guestHint")), nullptr);
  EXPECT_TRUE(consoleTexts().contains(QStringLiteral("protection on · de-fra-1 · demo")))
      << consoleTexts().join('\n').toStdString();

  // How much of the advance in connectToDemo went into connecting is not fixed here, so the timer
  // is compared with its own later text and not with an exact time.
  const QString before = find(QStringLiteral("sessionTimer"))->property("text").toString();
  advance(3000ms, 500ms);
  const QString after = find(QStringLiteral("sessionTimer"))->property("text").toString();
  EXPECT_TRUE(before.startsWith("00:")) << before.toStdString();
  EXPECT_NE(before, after) << "the timer advances while connected";
  // The amount depends on how long the connection has run, so only the unit is checked.
  EXPECT_TRUE(text("metricValue").endsWith(" B") || text("metricValue").endsWith(" KB"))
      << text("metricValue").toStdString();

  // The same button now disconnects, with no sheet in between.
  click(QStringLiteral("mainButton"));
  advance(2000ms);
  EXPECT_EQ(root().vpn().state(), VpnConnectionState::disconnected);
  EXPECT_EQ(text("statusWord"), QStringLiteral("NOT PROTECTED"));
  EXPECT_EQ(text("mainButton"), QStringLiteral("CONNECT"));
  EXPECT_EQ(find(QStringLiteral("sessionTimer")), nullptr);
  EXPECT_EQ(consoleTexts().constLast(), QStringLiteral("protection off"));
}

// The drawn console, not only the log: each new line reaches the rows in sight and the
// screen reader while the home screen is shown, at a large and at the smallest window.
TEST_F(ShellHome, TheDrawnConsoleTakesEachLineWhileShown) {
  boot(QStringLiteral("en"));
  for (const QSize size : {QSize(1280, 800), QSize(880, 620)}) {
    resize(size.width(), size.height());
    // The width makes each line different, so the row drawn in the first round cannot satisfy the
    // second.
    const QString line = QStringLiteral("a line for %1 px").arg(size.width());
    root().console().warn(line);
    settle();
    EXPECT_EQ(drawnConsoleTexts().constLast(), line) << drawnConsoleTexts().join('|').toStdString();
    ASSERT_FALSE(drawnConsoleNames().isEmpty());
    // The name given to a screen reader has more text in front of the warning mark, so only its
    // end is compared.
    EXPECT_TRUE(drawnConsoleNames().constLast().endsWith(QStringLiteral(" ~ ") + line))
        << drawnConsoleNames().constLast().toStdString();
  }
  // This line is logged by the connection and not by the test, and it arrives while the window is
  // still at 880 by 620.
  connectToDemo();
  EXPECT_EQ(drawnConsoleTexts().constLast(), QStringLiteral("protection on · de-fra-1 · demo"))
      << drawnConsoleTexts().join('|').toStdString();
}

TEST_F(ShellHome, TheHomeScreenAnimatesOnlyWhileItIsSeen) {
  boot(QStringLiteral("en"));
  // Effects start off with the pixel logo in the mascot's place, so without this there is no
  // mascot to find.
  root().prefs().setAnimations(true);
  settle();
  // Both pointers are used to the end of the test, so the home page's items must stay alive
  // through tab changes and while the window is hidden. If the shell came to destroy pages on
  // leaving, they would have to be looked up again.
  QQuickItem* mascot = find(QStringLiteral("mascot"));
  QQuickItem* surface = find(QStringLiteral("floodSurface"));
  ASSERT_NE(mascot, nullptr);
  ASSERT_NE(surface, nullptr);
  const auto moving = [&] {
    return mascot->property("running").toBool() && surface->property("animated").toBool();
  };
  // Not the negation of moving(): if one item ran while the other rested, both checks would fail.
  const auto still = [&] {
    return !mascot->property("running").toBool() && !surface->property("animated").toBool();
  };
  ASSERT_TRUE(moving());

  struct Case {
    const char* away;
    std::function<void()> leave;
    std::function<void()> back;
  };
  // Each back must fully undo its leave, because the next case starts from the moving state. The
  // order matters too: the glow check further down picks the two window cases by index.
  const Case cases[] = {
      {"another tab", [&] { root().nav().go(NavState::Tab::Servers); },
       [&] { root().nav().go(NavState::Tab::Home); }},
      {"minimised", [&] { window()->showMinimized(); }, [&] { window()->showNormal(); }},
      {"hidden", [&] { window()->hide(); }, [&] { window()->show(); }},
  };
  for (const Case& c : cases) {
    c.leave();
    settle();
    EXPECT_TRUE(still()) << c.away;
    c.back();
    settle();
    EXPECT_TRUE(moving()) << c.away << ": shown again";
  }

  // A change of tone while unseen lands at once: no flood waits for the return.
  root().nav().go(NavState::Tab::Servers);
  settle();
  // Starts the connection from the root, since the home screen with its button is out of view. The
  // task is held but not awaited; the advance below brings it to connected.
  [[maybe_unused]] auto connecting =
      root().vpn().connect(ConnectRequest{ServersState::demoServers().front()});
  advance(3000ms);
  ASSERT_EQ(root().vpn().state(), VpnConnectionState::connected);
  EXPECT_EQ(surface->property("tone").value<Tone>(), Tone::Green);
  EXPECT_FALSE(surface->property("flooding").toBool());
  root().nav().go(NavState::Tab::Home);
  settle();
  EXPECT_FALSE(surface->property("flooding").toBool());
  EXPECT_TRUE(moving());

  // Connected, the edge glow breathes, and rests with the rest while the window is away.
  root().prefs().setEdgeGlow(true);
  settle();
  QQuickItem* glow = find(QStringLiteral("edgeGlow"));
  ASSERT_NE(glow, nullptr);
  EXPECT_TRUE(glow->property("breathing").toBool());
  // Takes the minimised and hidden cases only, as this part is about the window and not about the
  // tab.
  for (const Case& c : {cases[1], cases[2]}) {
    c.leave();
    settle();
    EXPECT_FALSE(glow->property("breathing").toBool()) << c.away;
    c.back();
    settle();
    EXPECT_TRUE(glow->property("breathing").toBool()) << c.away << ": shown again";
  }
}

TEST_F(ShellHome, NarrowWindowShowsSettingsForTheKeysTab) {
  boot(QStringLiteral("en"));
  root().nav().go(NavState::Tab::Keys);
  settle();
  EXPECT_NE(find(QStringLiteral("page4")), nullptr);
  EXPECT_NE(find(QStringLiteral("sideNav")), nullptr);

  // 700 falls in the narrow layout, where the bottom bar replaces the side column.
  resize(700, 700);
  EXPECT_EQ(find(QStringLiteral("sideNav")), nullptr);
  EXPECT_NE(find(QStringLiteral("posterNavBar")), nullptr);
  EXPECT_NE(find(QStringLiteral("page3")), nullptr) << "the keys tab shows settings when narrow";
  EXPECT_EQ(find(QStringLiteral("page4")), nullptr);
  // The bar has no entry for the keys tab. The current tab is still Keys although the settings
  // page stands in for it, so highlighting settings would misstate where the user is.
  for (int tab : {0, 1, 2, 3}) {
    QQuickItem* item = find(QStringLiteral("barItem%1").arg(tab));
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->property("selected").toBool()) << "no bar item is selected for the keys tab";
  }

  // Narrowing changed only the page shown and not the stored tab, which is what lets widening
  // bring the keys page back.
  resize(1280, 720);
  EXPECT_NE(find(QStringLiteral("page4")), nullptr) << "widening shows the keys page again";
  EXPECT_EQ(root().nav().index(), NavState::Tab::Keys);
}

// Every tab's title stands at the same height and indent, in a wide window, at the smallest
// size and in a narrow one (where the keys are no tab of their own).
TEST_F(ShellHome, PageTitlesStandAlikeOnEveryTab) {
  boot(QStringLiteral("ru"));
  struct Size {
    int width;
    int height;
    std::vector<NavState::Tab> tabs;
  };
  const std::vector<NavState::Tab> wideTabs{NavState::Tab::Servers, NavState::Tab::Keys,
                                            NavState::Tab::Plans, NavState::Tab::Settings};
  const Size sizes[] = {
      {1280, 720, wideTabs},
      {880, 620, wideTabs},
      {700, 620, {NavState::Tab::Servers, NavState::Tab::Plans, NavState::Tab::Settings}}};
  for (const Size& size : sizes) {
    resize(size.width, size.height);
    // Starts empty for every size: tabs are compared within one window size, never across sizes.
    std::optional<QPointF> first;
    for (NavState::Tab tab : size.tabs) {
      root().nav().go(tab);
      settle(20);
      // Forces a drawn frame, so the layout is polished before the title's position is read.
      window()->grabWindow();
      QQuickItem* title = find(QStringLiteral("pageTitle"));
      ASSERT_NE(title, nullptr) << int(tab);
      const QPointF at = title->mapToScene(QPointF(0, 0));
      // The first tab only sets the reference. With a reference of 24, a later title may stand
      // anywhere from 23.5 to 24.5.
      if (!first) {
        first = at;
        continue;
      }
      EXPECT_NEAR(at.x(), first->x(), 0.5)
          << size.width << "×" << size.height << " tab " << int(tab);
      EXPECT_NEAR(at.y(), first->y(), 0.5)
          << size.width << "×" << size.height << " tab " << int(tab);
    }
  }
}

TEST_F(ShellHome, CtrlDigitsSwitchTabsByLayout) {
  boot(QStringLiteral("en"));
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    NavState::Tab expected;
  };
  // The cases run in order, each starting on the tab the last one left. Ctrl+6 comes after Plans
  // was chosen and still expects Plans, so a digit with no tab must change nothing. Meta works
  // like Ctrl.
  const Case wide[] = {{Qt::Key_2, Qt::ControlModifier, NavState::Tab::Servers},
                       {Qt::Key_5, Qt::ControlModifier, NavState::Tab::Keys},
                       {Qt::Key_3, Qt::MetaModifier, NavState::Tab::Plans},
                       {Qt::Key_6, Qt::ControlModifier, NavState::Tab::Plans},
                       {Qt::Key_1, Qt::ControlModifier, NavState::Tab::Home}};
  for (const Case& c : wide) {
    key(c.key, c.modifiers);
    EXPECT_EQ(root().nav().index(), c.expected) << "wide, key " << c.key;
  }
  resize(700, 700);
  // The wide cases end on Home, so the first of these has a real change to make. Ctrl+5 then has
  // to leave Settings in place, because the narrow layout has no keys tab.
  const Case narrow[] = {{Qt::Key_4, Qt::ControlModifier, NavState::Tab::Settings},
                         {Qt::Key_5, Qt::ControlModifier, NavState::Tab::Settings},
                         {Qt::Key_2, Qt::MetaModifier, NavState::Tab::Servers}};
  for (const Case& c : narrow) {
    key(c.key, c.modifiers);
    EXPECT_EQ(root().nav().index(), c.expected) << "narrow, key " << c.key;
  }
}

TEST_F(ShellHome, LanguageChangeKeepsTheConnectionAndTheConsole) {
  boot(QStringLiteral("ru"));
  connectToDemo();
  // Moves off Home, where the app starts, so the later index check shows that the tab was kept and
  // not reset.
  root().nav().go(NavState::Tab::Plans);
  const QStringList lines = consoleTexts();
  // Serves only for comparing addresses. The item may be gone once the language changes, so it
  // must not be dereferenced after that.
  QQuickItem* shellBefore = find(QStringLiteral("mainShell"));

  root().prefs().setLanguage(QStringLiteral("en"));
  settle(10);
  EXPECT_NE(find(QStringLiteral("mainShell")), shellBefore) << "the frame is built anew";
  EXPECT_EQ(root().vpn().state(), VpnConnectionState::connected);
  EXPECT_EQ(root().nav().index(), NavState::Tab::Plans);
  EXPECT_EQ(text("sideStatus"), QStringLiteral("PROTECTED"));
  // The status word and the main button belong to the home screen, so it has to be shown before
  // their new wording can be read.
  root().nav().go(NavState::Tab::Home);
  settle();
  EXPECT_EQ(text("statusWord"), QStringLiteral("PROTECTED"));
  EXPECT_EQ(text("mainButton"), QStringLiteral("DISCONNECT"));
  const QStringList now = consoleTexts();
  ASSERT_GE(now.size(), lines.size());
  // The change may log lines of its own, so only the front of the list is compared: with five
  // lines before and six after, the first five must be equal.
  EXPECT_EQ(now.mid(0, lines.size()), lines) << "console entries survive the rebuild";
  // Together with the check above, this shows that entries keep the language they were logged in:
  // the Russian line stays Russian after the switch to English.
  EXPECT_TRUE(lines.contains(QStringLiteral("защита включена · de-fra-1 · демо")));
}

}  // namespace
}  // namespace zanvi::uitest
