// The mode sheet's logic without a window: what each option writes, and the tunnel option's
// service installation, including a sheet closed while it runs.

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/core/l10n/l.h"
#include "app/core/storage/app_prefs.h"
#include "app/core/vpn/console_log.h"
#include "app/features/mode/mode_sheet_presenter.h"
#include "unit/app/support/qt_test_support.h"

namespace zanvi {
namespace {

using testing::Gate;

HelperStatus statusOf(bool installed, bool reachable, bool outdated = false) {
  HelperStatus status;
  status.installed = installed;
  status.reachable = reachable;
  status.outdated = outdated;
  return status;
}

// The domain list travels with the mode even where the mode does not use it, so the cases can
// check that a change of mode keeps the user's list.
DomainRoutingRule ruleOf(DomainRoutingMode mode, std::vector<std::string> domains = {}) {
  return DomainRoutingRule{mode, std::move(domains)};
}

// Runs a presenter on real preferences in a temporary folder, with the host replaced by two
// coroutine ports. A test chooses an option, finds the installation suspended at the gate, and
// opens the gate with the answer it wants. Spies on the two signals then tell whether the sheet
// was asked to close and whether the presenter has finished.
class ModeSheetLogic : public ::testing::Test {
 protected:
  ModeSheetLogic() : prefs(dir.path() + "/prefs.ini") {
    // The service line and the blocked-only text are compared in English, so the language is fixed
    // here.
    L::init(QStringLiteral("en"));
    prefs.init();
    ModeSheetPresenter::Ports ports;
    // Stands in for the connect flow: it keeps the view it was given, then waits at the gate. The
    // answer is true for an installed service, false when the user chose proxy mode instead, and
    // nullopt when the service was installed but does not respond.
    ports.ensureHelper = [this](ViewContextPtr view) -> QCoro::Task<std::optional<bool>> {
      ++installs;
      installView = view;
      co_return co_await installResult;
    };
    // Reads statusAfter when called, so a test sets what the host will report before it opens the
    // gate.
    ports.helperStatus = [this]() -> QCoro::Task<HelperStatus> {
      ++statusCalls;
      co_return statusAfter;
    };
    ports.blockListSource = QStringLiteral("runetfreedom");
    presenter = std::make_unique<ModeSheetPresenter>(prefs, console, std::move(ports));
    closes = std::make_unique<QSignalSpy>(presenter.get(), &ModeSheetPresenter::closeRequested);
    done = std::make_unique<QSignalSpy>(presenter.get(), &ModeSheetPresenter::done);
  }

  // The choice carried by the last close request, or an empty string when there was none, which is
  // how the tests see that the sheet stayed open.
  QString closedWith() const {
    return closes->isEmpty() ? QString() : closes->constLast().constFirst().toString();
  }

  // The order of the members matters: the path of prefs comes from dir, so dir is built first.
  // Destruction runs the other way, so the spies and the presenter go before the preferences,
  // console and gate they work with.
  QTemporaryDir dir;
  AppPrefs prefs;
  ConsoleLog console;
  Gate<std::optional<bool>> installResult;
  HelperStatus statusAfter = statusOf(true, true);
  int installs = 0;
  int statusCalls = 0;
  ViewContextPtr installView;
  std::unique_ptr<ModeSheetPresenter> presenter;
  std::unique_ptr<QSignalSpy> closes;
  std::unique_ptr<QSignalSpy> done;
};

TEST_F(ModeSheetLogic, EachOptionWritesItsSettingAndClosesEvenWhenAlreadyMarked) {
  struct Case {
    const char* name;
    bool tunnelBefore;
    DomainRoutingRule ruleBefore;
    // A pointer to the option's method, so that one loop can drive all the options.
    void (ModeSheetPresenter::*choose)();
    bool tunnelAfter;
    DomainRoutingRule ruleAfter;
    const char* choice;
  };
  const std::vector<std::string> domains = {"example.org", "test.ru"};
  const Case cases[] = {
      {"proxy", true, ruleOf(DomainRoutingMode::allTraffic), &ModeSheetPresenter::chooseProxy,
       false, ruleOf(DomainRoutingMode::allTraffic), "proxy"},
      {"proxy again", false, ruleOf(DomainRoutingMode::allTraffic),
       &ModeSheetPresenter::chooseProxy, false, ruleOf(DomainRoutingMode::allTraffic), "proxy"},
      {"all traffic keeps the domains", true, ruleOf(DomainRoutingMode::onlySelected, domains),
       &ModeSheetPresenter::chooseAllTraffic, true, ruleOf(DomainRoutingMode::allTraffic, domains),
       "allTraffic"},
      {"all traffic from excluded", true, ruleOf(DomainRoutingMode::excludeSelected, domains),
       &ModeSheetPresenter::chooseAllTraffic, true, ruleOf(DomainRoutingMode::allTraffic, domains),
       "allTraffic"},
      {"blocked only", false, ruleOf(DomainRoutingMode::allTraffic, domains),
       &ModeSheetPresenter::chooseOnlyBlocked, false,
       ruleOf(DomainRoutingMode::onlyBlocked, domains), "onlyBlocked"},
      {"blocked only again", true, ruleOf(DomainRoutingMode::onlyBlocked),
       &ModeSheetPresenter::chooseOnlyBlocked, true, ruleOf(DomainRoutingMode::onlyBlocked),
       "onlyBlocked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefs.setDesktopTunnel(c.tunnelBefore);
    prefs.setDomainRouting(c.ruleBefore);
    closes->clear();
    // Created after the starting values are written, so it counts the option's own write and not
    // the setup's.
    QSignalSpy writes(&prefs, &AppPrefs::changed);
    (presenter.get()->*c.choose)();
    EXPECT_EQ(prefs.desktopTunnel(), c.tunnelAfter);
    EXPECT_EQ(prefs.domainRouting(), c.ruleAfter);
    EXPECT_EQ(writes.count(), 1) << "the value is written even when it is the same";
    EXPECT_EQ(closedWith(), QString::fromLatin1(c.choice));
  }
  EXPECT_EQ(installs, 0);
}

TEST_F(ModeSheetLogic, MarksAndServiceLineFollowTheSettingsAndTheStatus) {
  prefs.setDesktopTunnel(false);
  prefs.setDomainRouting(ruleOf(DomainRoutingMode::onlyBlocked));
  EXPECT_FALSE(presenter->tunnel());
  EXPECT_TRUE(presenter->onlyBlocked());
  EXPECT_TRUE(presenter->blockedText().contains("(runetfreedom, updated daily)"));

  // A key absent from the map counts as false: with "installed" alone the service is not
  // reachable. An outdated service is not ready even when it is reachable, and shows the same line
  // as one that does not respond.
  const struct {
    QVariantMap status;
    bool ready;
    const char* line;
  } lines[] = {
      {{{"installed", true}, {"reachable", true}}, true, "ZANVI VPN SERVICE IS RUNNING"},
      {{{"installed", true}, {"reachable", true}, {"outdated", true}},
       false,
       "ZANVI VPN SERVICE INSTALLED BUT NOT RESPONDING"},
      {{{"installed", true}}, false, "ZANVI VPN SERVICE INSTALLED BUT NOT RESPONDING"},
      {{}, false, "ZANVI VPN SERVICE NOT INSTALLED"},
  };
  for (const auto& c : lines) {
    presenter->setStatusMap(c.status);
    EXPECT_EQ(presenter->serviceReady(), c.ready) << c.line;
    EXPECT_EQ(presenter->serviceLine(), QString::fromLatin1(c.line));
  }
}

// The status already held by the sheet decides: when it is ready, the mode is written at once and
// neither port is called.
TEST_F(ModeSheetLogic, TunnelWithAReadyServiceNeedsNoInstallation) {
  prefs.setDesktopTunnel(false);
  presenter->setStatus(statusOf(true, true));
  presenter->chooseTunnel();
  EXPECT_TRUE(prefs.desktopTunnel());
  EXPECT_EQ(closedWith(), "tunnel");
  EXPECT_EQ(installs, 0);
  EXPECT_EQ(statusCalls, 0);
}

// Only true closes the sheet. False writes proxy mode, so the second row goes from tunnel to
// proxy, while nullopt leaves the setting as it was: tunnel stays tunnel in the third row and
// proxy stays proxy in the fourth.
TEST_F(ModeSheetLogic, TunnelInstallsTheServiceAndChoosesOnlyWhenItIsUsable) {
  const struct {
    const char* name;
    bool tunnelBefore;
    std::optional<bool> result;
    HelperStatus after;
    bool tunnelAfter;
  } cases[] = {
      {"installed", false, true, statusOf(true, true), true},
      // The user's choice of proxy mode is kept, as the connect flow keeps it.
      {"proxy chosen in the service sheet", true, false, statusOf(false, false), false},
      {"installed but not responding", true, std::nullopt, statusOf(true, false), true},
      {"installed but not responding, proxy before", false, std::nullopt, statusOf(true, false),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prefs.setDesktopTunnel(c.tunnelBefore);
    // Needed in each round: the first one leaves a ready status behind, and with that the next
    // choice would skip the installation.
    presenter->setStatus(statusOf(false, false));
    statusAfter = c.after;
    closes->clear();
    statusCalls = 0;

    presenter->chooseTunnel();
    EXPECT_TRUE(presenter->busy());
    presenter->chooseProxy();  // every option is disabled meanwhile
    EXPECT_TRUE(closes->isEmpty());
    ASSERT_TRUE(installResult.waiting());
    EXPECT_TRUE(installView->mounted());

    // Opening the gate resumes the flow and runs it to its end within this call, so the checks
    // below need no turn of the event loop.
    installResult.open(c.result);
    EXPECT_FALSE(presenter->busy());
    EXPECT_EQ(statusCalls, 1) << "the status is fetched again";
    EXPECT_EQ(presenter->status(), c.after);
    EXPECT_EQ(prefs.desktopTunnel(), c.tunnelAfter);
    // Comparing the optional with true holds only for a contained true; both false and nullopt
    // expect no close request.
    EXPECT_EQ(closedWith(), c.result == true ? QString("tunnel") : QString())
        << "an unsuccessful installation keeps the sheet open";
  }
  EXPECT_TRUE(done->isEmpty()) << "the sheet is still shown";
}

TEST_F(ModeSheetLogic, ClosingTheSheetDuringTheInstallationLeavesTheModeAlone) {
  prefs.setDesktopTunnel(false);
  presenter->chooseTunnel();
  ASSERT_TRUE(installResult.waiting());

  presenter->sheetGone();  // the user closed it
  // The view is given up only once the event loop has turned, which leaves time for a flow sheet
  // to announce itself as the one that took the place.
  testing::pump();
  EXPECT_FALSE(installView->mounted()) << "the flow stops showing things for it";
  EXPECT_TRUE(done->isEmpty()) << "the presenter stays while the installation runs";

  // Even a successful installation changes nothing for a closed sheet: no status is fetched and no
  // mode is written. The presenter only reports that it is done, which had to wait for this
  // moment.
  installResult.open(true);
  EXPECT_FALSE(prefs.desktopTunnel());
  EXPECT_EQ(statusCalls, 0);
  EXPECT_TRUE(closes->isEmpty());
  EXPECT_EQ(done->count(), 1);
}

// When the flow's own sheet replaces the mode sheet, the answer still counts. True takes the
// tunnel and the mode sheet stays away; false writes proxy mode and nullopt keeps the tunnel, and
// both ask for the mode sheet to return.
TEST_F(ModeSheetLogic, ThePushedAsideSheetTakesTheTunnelOrComesBack) {
  const struct {
    const char* name;
    std::optional<bool> result;
    HelperStatus after;
    bool tunnelAfter;
    bool comesBack;
  } cases[] = {
      {"installed", true, statusOf(true, true), true, false},
      {"proxy chosen in the service sheet", false, statusOf(false, false), false, true},
      {"installed but not responding", std::nullopt, statusOf(true, false), true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModeSheetPresenter::Ports ports;
    ports.ensureHelper = [this](ViewContextPtr view) -> QCoro::Task<std::optional<bool>> {
      installView = view;
      co_return co_await installResult;
    };
    ports.helperStatus = [&c]() -> QCoro::Task<HelperStatus> { co_return c.after; };
    // Each row needs a presenter of its own, because its sheet goes away and it finishes within
    // the round.
    ModeSheetPresenter sheet(prefs, console, std::move(ports));
    QSignalSpy returns(&sheet, &ModeSheetPresenter::returnRequested);
    QSignalSpy finished(&sheet, &ModeSheetPresenter::done);
    prefs.setDesktopTunnel(true);
    sheet.chooseTunnel();
    ASSERT_TRUE(installResult.waiting());

    // The flow's service sheet takes the mode sheet's place, and the user answers it.
    sheet.sheetGone();
    // Reported before the loop turns, this marks the sheet as pushed aside and not closed by the
    // user, so the view is still mounted after the pump.
    sheet.flowSheetShown();
    testing::pump();
    sheet.flowSheetClosed();
    EXPECT_TRUE(installView->mounted());

    installResult.open(c.result);
    EXPECT_EQ(prefs.desktopTunnel(), c.tunnelAfter);
    EXPECT_EQ(returns.count(), c.comesBack ? 1 : 0);
    EXPECT_EQ(sheet.status(), c.after) << "what the returning sheet shows";
    EXPECT_EQ(finished.count(), 1) << "this presenter's sheet is gone either way";
  }
}

TEST_F(ModeSheetLogic, ASheetClosedByTheUserDoesNotComeBack) {
  QSignalSpy returns(presenter.get(), &ModeSheetPresenter::returnRequested);
  prefs.setDesktopTunnel(true);
  presenter->chooseTunnel();
  presenter->sheetGone();  // closed by the user, no flow sheet shown
  testing::pump();
  // For a sheet still in use, false would write proxy mode; here the tunnel setting must survive
  // it.
  installResult.open(false);
  EXPECT_TRUE(returns.isEmpty());
  EXPECT_TRUE(prefs.desktopTunnel()) << "nothing was chosen for a closed sheet";
}

TEST_F(ModeSheetLogic, AFailingStatusCallEndsInTheConsoleNotInAStuckSheet) {
  prefs.setDesktopTunnel(false);
  ModeSheetPresenter::Ports ports;
  // This presenter has the default status, which is not ready, so choosing the tunnel reaches this
  // port and its exception.
  ports.ensureHelper = [](ViewContextPtr) -> QCoro::Task<std::optional<bool>> {
    throw std::runtime_error("helper_failed: no host");
    // Never reached, but it makes the lambda a coroutine: the exception is then kept in the task
    // and rethrown where the presenter awaits it, not thrown out of the call itself.
    co_return std::nullopt;
  };
  ports.helperStatus = []() -> QCoro::Task<HelperStatus> { co_return HelperStatus{}; };
  ModeSheetPresenter failing(prefs, console, std::move(ports));
  failing.chooseTunnel();
  // The failure also ends the busy state, so the options can be used again, and the mode is left
  // as it was.
  EXPECT_FALSE(failing.busy());
  EXPECT_FALSE(prefs.desktopTunnel());
  EXPECT_EQ(console.entries().constLast().text, "service: helper_failed: no host");
  EXPECT_EQ(console.entries().constLast().tone, ConsoleTone::err);
}

}  // namespace
}  // namespace zanvi
