// The mode sheet in the real window: its lines, the options' effect, and the tunnel option's
// service installation through the connect flow's service sheet.

#include <QQmlProperty>
#include <QTest>

#include <algorithm>

#include "app/core/storage/app_prefs.h"
#include "engine/routing_rules.h"
#include "plans_ui_support.h"
#include "ui/ui_fixture.h"

namespace zanvi::uitest {
namespace {

// Opens the sheet with a given service status over the booted app, then clicks its items by name
// and reads the result from the preferences, the console and the recorded host calls. The tests
// that reach the installation call scriptService before boot, so that the host answers from
// serviceInstalled.
class ModeSheetUi : public UiFixture {
 protected:
  void open(const QVariantMap& status, bool vpnActive) {
    // The returned object is kept in the fixture for as long as the sheet may need it; a second
    // open in the same test replaces it.
    opener = openModeSheet(*root().engine(), status, vpnActive);
    ASSERT_NE(opener, nullptr);
    settle();
    ASSERT_NE(find("modeSheet"), nullptr);
  }
  // An option that is not found reads as unmarked.
  bool marked(const char* option) {
    QQuickItem* item = find(option);
    return item != nullptr && item->property("marked").toBool();
  }
  // Closes whatever sheet is shown the way a user does: a tap beside it.
  void tapBesideTheSheet() {
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    settle();
  }
  // The host's tunnel service: missing until installed.
  void scriptService() {
    hostAnswer = [this](const channel::MethodCall& call, channel::MethodResult& result) {
      // Built anew for each call, so a status asked for after the installation reports the service
      // as present.
      const channel::ValueMap status{{"installed", serviceInstalled},
                                     {"reachable", serviceInstalled},
                                     {"version", std::string("1.4")}};
      if (call.method == "helper.status") {
        result.success(status);
        return true;
      }
      if (call.method == "helper.install") {
        serviceInstalled = true;
        result.success(channel::ValueMap{
            {"installed", true}, {"reachable", true}, {"version", std::string("1.4")}});
        return true;
      }
      // False tells the caller that this script did not answer the method.
      return false;
    };
  }
  bool serviceInstalled = false;
  std::unique_ptr<QObject> opener;
};

// Opens the sheet twice to show that it follows the stored settings: the routing chosen the first
// time is marked the second time. The domain list outlives the change of mode.
TEST_F(ModeSheetUi, ShowsTheServiceAndWritesTheChosenRouting) {
  boot("en");
  root().prefs().setDomainRouting({DomainRoutingMode::onlySelected, {"example.org"}});
  open({{"installed", true}, {"reachable", true}}, true);
  EXPECT_EQ(text("modeTitle"), "PROTECTION MODE");
  EXPECT_EQ(text("modeServiceLine"), "ZANVI VPN SERVICE IS RUNNING");
  EXPECT_NE(find("modeNextConnection"), nullptr) << "the VPN is on: the note is shown";
  EXPECT_TRUE(marked("modeTunnel"));
  EXPECT_FALSE(marked("modeProxy"));
  EXPECT_TRUE(marked("modeAllTraffic")) << "anything but blocked-only marks all traffic";
  EXPECT_FALSE(marked("modeOnlyBlocked"));

  click("modeOnlyBlocked");
  EXPECT_EQ(find("modeSheet"), nullptr) << "the choice closes the sheet";
  EXPECT_EQ(root().prefs().domainRouting(),
            (DomainRoutingRule{DomainRoutingMode::onlyBlocked, {"example.org"}}));

  open({{"installed", true}, {"reachable", false}}, false);
  EXPECT_EQ(text("modeServiceLine"), "ZANVI VPN SERVICE INSTALLED BUT NOT RESPONDING");
  EXPECT_EQ(find("modeNextConnection"), nullptr);
  EXPECT_TRUE(marked("modeOnlyBlocked"));
  click("modeProxy");
  EXPECT_EQ(find("modeSheet"), nullptr);
  EXPECT_FALSE(root().prefs().desktopTunnel());
  // The status shown was passed in when the sheet was opened, so not even opening it asked the
  // host.
  EXPECT_TRUE(hostCalls.empty()) << "routing and proxy need no host";
}

// The tunnel setting is written only after the installation has succeeded: it is still off while
// the offer is shown and on once the host has answered.
TEST_F(ModeSheetUi, TunnelInstallsTheMissingServiceFirst) {
  scriptService();
  boot("en");
  root().prefs().setDesktopTunnel(false);
  open({{"installed", false}}, false);
  EXPECT_EQ(text("modeServiceLine"), "ZANVI VPN SERVICE NOT INSTALLED");

  click("modeTunnel");
  ASSERT_NE(find("choiceSheet"), nullptr) << "the connect flow offers the installation";
  EXPECT_FALSE(root().prefs().desktopTunnel());
  polish(*window());
  click("sheetChoice_install");
  settle(10);
  EXPECT_TRUE(root().prefs().desktopTunnel());
  EXPECT_EQ(std::count(hostCalls.begin(), hostCalls.end(), "helper.install"), 1);
  EXPECT_TRUE(consoleTexts().contains("system helper installed · v1.4"))
      << consoleTexts().join('\n').toStdString();
  EXPECT_EQ(find("modeSheet"), nullptr);
}

TEST_F(ModeSheetUi, ProxyFromTheServiceSheetIsKeptAndTheModeSheetComesBack) {
  scriptService();
  boot("en");
  root().prefs().setDesktopTunnel(true);
  open({{"installed", false}}, false);
  // The tunnel is already the stored mode, but choosing it again still leads to the offer because
  // the service is missing.
  click("modeTunnel");
  ASSERT_NE(find("choiceSheet"), nullptr);
  polish(*window());
  click("sheetChoice_proxy");
  settle(10);
  EXPECT_EQ(find("choiceSheet"), nullptr);
  // The offer had taken the mode sheet's place; declining the installation brings it back with the
  // new mode marked.
  ASSERT_NE(find("modeSheet"), nullptr) << "the mode sheet stays open";
  EXPECT_EQ(text("modeServiceLine"), "ZANVI VPN SERVICE NOT INSTALLED");
  EXPECT_FALSE(root().prefs().desktopTunnel()) << "the proxy choice is kept";
  EXPECT_TRUE(marked("modeProxy"));
  EXPECT_FALSE(marked("modeTunnel"));
  EXPECT_EQ(std::count(hostCalls.begin(), hostCalls.end(), "helper.install"), 0);

  tapBesideTheSheet();  // the returned sheet closes like any other
  settle(10);
  EXPECT_EQ(find("modeSheet"), nullptr);
}

// Dismissing the offer without an answer installs nothing and leaves the mode as it was. It closes
// the offer alone, unlike a tap beside the mode sheet itself, which leaves no sheet open.
TEST_F(ModeSheetUi, ClosingTheInstallationOfferMidwayKeepsTheProxy) {
  scriptService();
  boot("en");
  root().prefs().setDesktopTunnel(false);
  open({{"installed", false}}, true);
  click("modeTunnel");
  ASSERT_NE(find("choiceSheet"), nullptr);
  tapBesideTheSheet();
  settle(10);
  EXPECT_EQ(find("choiceSheet"), nullptr);
  EXPECT_FALSE(root().prefs().desktopTunnel());
  EXPECT_EQ(std::count(hostCalls.begin(), hostCalls.end(), "helper.install"), 0);
  // The host's side agrees with the call count: the service is still missing.
  EXPECT_FALSE(serviceInstalled);
  EXPECT_NE(find("modeSheet"), nullptr) << "only the offer closed: the mode sheet is back";
}

}  // namespace
}  // namespace zanvi::uitest
