/*
 * Drives a ShellController over the connection rig and checks what it writes to the console,
 * plays, signals and asks for as the connection, sign-in and server list change. A case sets
 * fixture fields that the shell's ports read, acts on the shell, on vpn directly or on flow, and
 * then reads counters, console lines or recorded sounds. Time stands still until a case calls
 * advance; pump runs queued work without moving the clock.
 */
#include "app/features/shell/shell_controller.h"

#include <gtest/gtest.h>

#include "app/features/home/home_presenter.h"
#include "unit/app/support/connection_rig.h"

namespace zanvi {
namespace {

using namespace std::chrono_literals;
using testing::ConnectionRig;
using testing::pump;

class ShellTest : public ::testing::Test, public ConnectionRig {
 protected:
  // The rig is a base class, so vpn and flow already exist when this body runs. The ports read the
  // fields at call time, so a case can change signedIn or refreshedAt after the shell is built.
  ShellTest() {
    ShellController::Ports ports;
    ports.signedIn = [this] { return signedIn; };
    ports.selectedServer = [this] { return selectedServer; };
    ports.serversRefreshedAt = [this] { return refreshedAt; };
    ports.serversFresh = [this] { return fresh; };
    ports.networkServerCount = [] { return 7; };
    ports.demoServerCount = [] { return 3; };
    ports.probeLatencies = [this] { ++latencyProbes; };
    ports.refreshServers = [this] { ++serverRefreshes; };
    ports.refetchAccount = [this] { ++accountRefetches; };
    shell = std::make_unique<ShellController>(
        ShellController::Deps{*vpn, *flow, fx, console, prefs, clock}, std::move(ports));
  }
  // Drops the shell while the rig's vpn and flow, which it was given, and the fields its ports
  // read still exist.
  ~ShellTest() override { shell.reset(); }

  void connectDemo() {
    task = vpn->connect(ConnectRequest{testing::demoServer()});
    advance(1100ms);
  }
  void disconnect() {
    task = vpn->disconnect();
    pump();
  }
  int played(const QString& name) const {
    return int(std::count(sound.played.begin(), sound.played.end(), name));
  }
  std::vector<QString> lines() const {
    std::vector<QString> out;
    for (const ConsoleEntry& entry : console.entries()) {
      out.push_back(entry.text);
    }
    return out;
  }

  std::optional<VpnServerInfo> selectedServer = testing::networkServer();
  std::optional<QDateTime> refreshedAt;
  bool fresh = false;
  int latencyProbes = 0;
  int serverRefreshes = 0;
  int accountRefetches = 0;
  std::unique_ptr<ShellController> shell;
  QCoro::Task<void> task;
};

TEST_F(ShellTest, OneEffectAndOneLinePerRealChange) {
  shell->start();
  const auto before = lines().size();
  connectDemo();
  disconnect();
  const std::vector<QString> all = lines();
  const std::vector<QString> narrated(all.begin() + long(before), all.end());
  EXPECT_EQ(narrated, (std::vector<QString>{"connecting to de-fra-1", "core: starting sing-box",
                                            "latching: de-fra-1 …",
                                            "protection on · de-fra-1 · demo", "protection off"}));
  EXPECT_EQ(played("handshake"), 1);
  EXPECT_EQ(played("connected"), 1);
  EXPECT_EQ(played("disconnected"), 1);
}

TEST_F(ShellTest, CancellingWhileConnectingStopsHapticsWithoutTheDisconnectSound) {
  shell->start();
  task = vpn->connect(ConnectRequest{testing::demoServer()});
  // Without an advance the manual clock stays where it is, so the demo connection is still
  // connecting when it is called off.
  pump();
  const int cancels = haptics.cancels;
  disconnect();
  EXPECT_EQ(lines().back(), "connection cancelled");
  EXPECT_EQ(haptics.cancels, cancels + 1);
  EXPECT_EQ(played("disconnected"), 0);
}

TEST_F(ShellTest, ErrorSaysWhyAndTheWayBackIsSilent) {
  host.answer("connect", false);
  shell->start();
  task = vpn->connect(ConnectRequest{testing::networkServer(), QString(testing::kTestLink)});
  pump();
  EXPECT_EQ(lines().back(), "Could not start the core.");
  EXPECT_EQ(played("error"), 1);
  const auto count = lines().size();
  disconnect();
  EXPECT_EQ(lines().size(), count);
  EXPECT_EQ(played("disconnected"), 0);
}

// The core line names the core the app runs, for a demo and a real key alike, in both languages.
TEST_F(ShellTest, TheCoreLineNamesTheCoreThatRuns) {
  shell->start();
  // The console is not cleared between languages. Each round makes one demo and one network
  // connection, and the two texts differ, so each text is found 1 + 1 = 2 times.
  for (const auto& [language, line] :
       {std::pair{"en", "core: starting sing-box"}, std::pair{"ru", "ядро: запуск sing-box"}}) {
    L::init(QString::fromLatin1(language));
    connectDemo();
    disconnect();
    task = flow->start(view, testing::networkServer());
    pump();
    advance(800ms);
    disconnect();
    EXPECT_EQ(consoleCount(QString::fromUtf8(line)), 2) << language;
  }
  L::init(QStringLiteral("en"));
}

TEST_F(ShellTest, KeyPhaseWhileTheFlowFetchesTheLink) {
  testing::Gate<int> hold;
  // scriptedLink waits on this gate, which keeps the flow at its link request. During that wait
  // the shell must already report connecting and the key phase.
  linkScript.hold = &hold;
  shell->start();
  task = flow->start(view, testing::networkServer());
  pump();
  EXPECT_EQ(shell->effectiveState(), VpnConnectionState::connecting);
  EXPECT_EQ(shell->effectivePhase(), ConnectPhase::key);
  EXPECT_EQ(console.entries().back().text, "key: requesting /vpn/link · de-fra-2");
  EXPECT_EQ(consoleCount("connecting to de-fra-2"), 1);
  // scriptedLink ignores the gate's value; opening it is what releases the link. The connecting
  // line was written in the key phase and must not come again when the VPN itself starts.
  hold.open(1);
  pump();
  advance(800ms);  // the tunnel check passes
  EXPECT_EQ(consoleCount("connecting to de-fra-2"), 1);
  EXPECT_EQ(consoleCount("protection on · de-fra-2 · vless"), 1);
}

// A real connection is up before anything is proven: until the tunnel check passes the shell
// and the home screen say it is being checked, and a key that fails never looks protected.
TEST_F(ShellTest, ProtectionIsClaimedOnlyOnceTheCheckPasses) {
  HomePresenter home(HomePresenter::Deps{*vpn, *flow, prefs, fx, nav, console},
                     HomePresenter::Ports{}, {});
  int bursts = 0;
  QObject::connect(shell.get(), &ShellController::burst, [&] { ++bursts; });
  shell->start();
  for (const bool passes : {true, false}) {
    SCOPED_TRACE(passes ? "the check passes" : "the check fails");
    testing::Gate<TunnelCheck> hold;
    holdCheck = &hold;
    sound.played.clear();
    bursts = 0;
    // The console keeps the lines of the earlier round: claims is 0 in the first round and 1 in
    // the second, where it must still be 1 after the failure.
    const int claims = consoleCount("protection on · de-fra-2 · vless");
    task = flow->start(view, testing::networkServer());
    pump();
    advance(800ms);
    ASSERT_EQ(vpn->state(), VpnConnectionState::connected);
    EXPECT_TRUE(vpn->checking());
    EXPECT_EQ(home.statusWord(), "Checking");
    EXPECT_EQ(home.tone(), Tone::Amber);
    EXPECT_EQ(home.timerText(), "");
    EXPECT_EQ(home.metricValue(), "CHECK");
    EXPECT_EQ(home.sideStatus(), "CHECKING");
    EXPECT_EQ(home.buttonLabel(), "CANCEL");
    EXPECT_EQ(consoleCount("protection on · de-fra-2 · vless"), claims);
    EXPECT_EQ(played("connected"), 0);
    EXPECT_EQ(bursts, 0);
    L::init(QStringLiteral("ru"));
    EXPECT_EQ(home.statusWord(), "Проверка");
    EXPECT_EQ(home.sideStatus(), "ПРОВЕРКА");
    L::init(QStringLiteral("en"));
    if (passes) {
      hold.open(TunnelCheck{true, QString("198.51.100.4"), QString("DE"), {}});
      pump();
      EXPECT_FALSE(vpn->checking());
      EXPECT_EQ(home.statusWord(), "Protected");
      EXPECT_EQ(home.tone(), Tone::Green);
      EXPECT_EQ(consoleCount("protection on · de-fra-2 · vless"), claims + 1);
      EXPECT_EQ(played("connected"), 1);
      EXPECT_EQ(bursts, 1);
      disconnect();
    } else {
      const TunnelCheck failed{false, {}, {}, QString("HTTP 502"), TunnelCheckMiss::dropped};
      hold.open(failed);
      pump();
      // Later checks now come from the queue, which holds one more failure. nextCheck passes once
      // the queue is empty, so the error has to come from the held failure and at most this one; a
      // third check would pass.
      holdCheck = nullptr;
      checks = {failed};
      advance(3s);
      advance(1500ms);
      EXPECT_EQ(vpn->state(), VpnConnectionState::error);
      EXPECT_EQ(home.statusWord(), "Failed");
      EXPECT_EQ(consoleCount("protection on · de-fra-2 · vless"), claims);
      EXPECT_EQ(played("connected"), 0);
      EXPECT_EQ(bursts, 0);
    }
  }
}

TEST_F(ShellTest, StartingWhileConnectedIsNotNewsAndKeepaliveWaitsForTheNextConnect) {
  connectDemo();
  const auto count = lines().size();
  sound.played.clear();
  // The shell first sees this connection when it is already up. That must not be told as a change,
  // and 45 s without a new line show that no keepalive runs for it.
  shell->start();
  advance(45s);
  EXPECT_EQ(lines().size(), count);
  EXPECT_TRUE(sound.played.empty());

  disconnect();
  connectDemo();
  advance(19s);
  EXPECT_EQ(consoleCount("keepalive · ↑240K ↓800K"), 0);
  advance(1s);
  // 20 s after coming up: 20 × 12288 and 20 × 40960 bytes.
  EXPECT_EQ(console.entries().back().text, "keepalive · ↑240K ↓800K");
  disconnect();
  advance(60s);
  EXPECT_EQ(lines().back(), "protection off");
}

TEST(ShellKb, FormatsKibibytesAndMebibytes) {
  // Sizes round to the nearest K: 511 bytes is just under half and gives 0K, 512 gives 1K. The
  // unit is chosen on the bytes before rounding, so 1048575 shows as 1024K and M starts at
  // 1048576.
  const std::vector<std::pair<qint64, QString>> rows = {{0, "0K"},         {511, "0K"},
                                                        {512, "1K"},       {1048575, "1024K"},
                                                        {1048576, "1.0M"}, {1572864, "1.5M"}};
  for (const auto& [bytes, text] : rows) {
    EXPECT_EQ(ShellController::kb(bytes), text) << bytes;
  }
}

TEST_F(ShellTest, AutoConnectRunsOnceAndOnlyWhenEverythingAgrees) {
  struct Case {
    const char* name;
    bool autoConnect, signedIn, real, shown;
    bool connects;
  };
  for (const Case& c : {Case{"all", true, true, true, true, true},
                        Case{"settingOff", false, true, true, true, false},
                        Case{"guest", true, false, true, true, false},
                        Case{"demoSelected", true, true, false, true, false},
                        Case{"viewGone", true, true, true, false, false}}) {
    ShellTest::TearDown();
    prefs.setAutoConnect(c.autoConnect);
    signedIn = c.signedIn;
    selectedServer = c.real ? testing::networkServer() : testing::demoServer();
    view->shown = c.shown;
    // A new controller for each row, so a connect in one row does not use up the single
    // auto-connect of the next. The ports are given by position and follow the order of the
    // struct's fields.
    ShellController fresh({*vpn, *flow, fx, console, prefs, clock},
                          {[this] { return signedIn; }, [this] { return selectedServer; },
                           [] { return std::optional<QDateTime>(); }, [] { return true; },
                           [] { return 0; }, [] { return 0; }, [] {}, [] {}, [] {}});
    const auto requests = linkRequests.size();
    task = fresh.maybeAutoConnect(view);
    pump();
    task = fresh.maybeAutoConnect(view);
    pump();
    EXPECT_EQ(linkRequests.size() - requests, c.connects ? 1u : 0u) << c.name;
    disconnect();
  }
}

TEST_F(ShellTest, ServerListIsAnnouncedOncePerRefresh) {
  shell->start();
  EXPECT_EQ(consoleCount("servers: 7 on the Zanvi network, 3 coming soon"), 0);
  refreshedAt = clock.now();
  shell->onServersChanged();
  // The time stamp is the same as in the call before, so no second line appears; the stamp 5 s
  // later counts as a new refresh.
  shell->onServersChanged();
  EXPECT_EQ(consoleCount("servers: 7 on the Zanvi network, 3 coming soon"), 1);
  refreshedAt = clock.now().addSecs(5);
  shell->onServersChanged();
  EXPECT_EQ(consoleCount("servers: 7 on the Zanvi network, 3 coming soon"), 2);
}

TEST_F(ShellTest, SignInProbesLatenciesAndResumeRefreshesWhatIsStale) {
  signedIn = false;
  shell->onAuthChanged();
  EXPECT_EQ(latencyProbes, 0);
  signedIn = true;
  shell->onAuthChanged();
  EXPECT_EQ(latencyProbes, 1);

  struct Case {
    bool fresh;
    std::optional<qint64> ageSeconds;
    bool refreshes;
  };
  // A resume refreshes the servers when the list is not fresh, when no refresh time is known, or
  // when that time is over 600 s ago: 601 refreshes, exactly 600 does not.
  for (const Case& c : {Case{false, 10, true}, Case{true, std::nullopt, true},
                        Case{true, 601, true}, Case{true, 600, false}}) {
    fresh = c.fresh;
    refreshedAt.reset();
    if (c.ageSeconds) {
      refreshedAt = clock.now().addSecs(-*c.ageSeconds);
    }
    const int before = serverRefreshes;
    shell->onResumed();
    EXPECT_EQ(serverRefreshes - before, c.refreshes ? 1 : 0);
  }
  // One refetch for each of the four resumes above, whether or not the servers were refreshed, and
  // none from the onAuthChanged calls.
  EXPECT_EQ(accountRefetches, 4);
  signedIn = false;
  shell->onResumed();
  EXPECT_EQ(accountRefetches, 4);
}

}  // namespace
}  // namespace zanvi
