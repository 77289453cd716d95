// The servers screen offscreen: search, selection, the retry card and the link sheet.

#include <QClipboard>
#include <QGuiApplication>

#include "app/core/storage/app_prefs.h"
#include "app/core/vpn/vpn_service.h"
#include "app/features/servers/server_rows.h"
#include "app/features/shell/nav_state.h"
#include "channel/value.h"
#include "servers_ui.h"

namespace zanvi::uitest {
namespace {

// Drives the servers tab and its link sheet through the offscreen root, then checks the items
// drawn, the catalogue's state, the stored choice and the calls that reached the host or the mock
// backend. A test boots first, with or without that backend, and only then opens the tab, because
// opening it needs a running root. Replies come in through the event loop, so checks that depend
// on them poll with waitUntil. The sheet tests reuse the same fixture and add a wait for a fresh
// server list.
class ServersScreenTest : public ServersUi {
 protected:
  // A failed ASSERT leaves only this helper: the test is marked as failed but its body runs on.
  void openTab() {
    root().nav().go(NavState::Tab::Servers);
    settle();
    ASSERT_NE(find(QStringLiteral("serversScreen")), nullptr);
  }
  bool rowShown(const QString& id) { return find(QStringLiteral("serverRow:") + id) != nullptr; }
};

TEST_F(ServersScreenTest, SearchMatchesIdsAndTheShownCityNames) {
  boot(QStringLiteral("ru"));
  openTab();
  EXPECT_EQ(find(QStringLiteral("ownKeysButton")), nullptr) << "the wide shell has a keys tab";
  struct Case {
    const char* search;
    QStringList shown;
    QStringList hidden;
    bool networkEmpty;
  };
  // networkEmpty speaks of the network servers alone. "de-fra" still shows the demo row de-fra-1,
  // but it filters out nl-ams-1, so the note appears beside a visible row. "амстер" keeps nl-ams-1
  // and the note stays away.
  const Case cases[] = {
      {"", {"nl-ams-1", "de-fra-1", "sg-sin-1"}, {}, false},
      {"de-fra", {"de-fra-1"}, {"nl-ams-1", "gb-lon-1"}, true},
      {"  Франк ", {"de-fra-1"}, {"nl-ams-1", "tr-ist-1"}, true},
      {"амстер", {"nl-ams-1"}, {"de-fra-1"}, false},
      {"нидерланды", {"nl-ams-1"}, {"de-fra-1"}, false},
  };
  for (const Case& c : cases) {
    setText(QStringLiteral("serverSearch"), QString::fromUtf8(c.search));
    for (const QString& id : c.shown) {
      EXPECT_TRUE(rowShown(id)) << c.search << " shows " << id.toStdString();
    }
    for (const QString& id : c.hidden) {
      EXPECT_FALSE(rowShown(id)) << c.search << " hides " << id.toStdString();
    }
    EXPECT_EQ(find(QStringLiteral("networkEmpty")) != nullptr, c.networkEmpty) << c.search;
  }
  // The last case above leaves nl-ams-1 in sight and so no note; this search brings the note back
  // so its words can be read.
  setText(QStringLiteral("serverSearch"), QStringLiteral("de-fra"));
  EXPECT_EQ(text("networkEmpty"), QStringLiteral("Ничего не найдено"));
}

TEST_F(ServersScreenTest, TappingARowSelectsItWithoutConnecting) {
  boot(QStringLiteral("en"));
  openTab();
  // Lets the running refresh end first, so its result cannot arrive between the click and the
  // checks.
  EXPECT_TRUE(waitUntil([&] { return !servers().loading(); }));
  click(QStringLiteral("serverRow:gb-lon-1"));
  EXPECT_EQ(servers().selected().id, QStringLiteral("gb-lon-1"));
  EXPECT_EQ(root().prefs().selectedServerId(), QStringLiteral("gb-lon-1"));
  EXPECT_TRUE(find(QStringLiteral("serverRow:gb-lon-1"))->property("selected").toBool());
  EXPECT_FALSE(find(QStringLiteral("serverRow:nl-ams-1"))->property("selected").toBool());
  // A connection started by the tap would need time to show itself, so the state is read only
  // after this.
  advance(std::chrono::milliseconds(3000));
  EXPECT_EQ(root().vpn().state(), VpnConnectionState::disconnected);
  // An attempt could have begun and ended by now, leaving the state at disconnected, so the host's
  // calls are searched too.
  EXPECT_TRUE(std::find(hostCalls.begin(), hostCalls.end(), "connect") == hostCalls.end());
}

TEST_F(ServersScreenTest, FailedRefreshShowsTheRetryCardAboveTheBuiltInServer) {
  boot(QStringLiteral("en"));  // the backend address refuses at once
  openTab();
  ASSERT_TRUE(waitUntil([&] { return !servers().refreshErrorText().isEmpty(); }));
  QQuickItem* card = find(QStringLiteral("retryCard"));
  QQuickItem* row = find(QStringLiteral("serverRow:nl-ams-1"));
  ASSERT_NE(card, nullptr);
  ASSERT_NE(row, nullptr);
  // Scene coordinates make the two heights comparable, whatever parents the items have.
  EXPECT_LT(card->mapToScene({0, 0}).y(), row->mapToScene({0, 0}).y());

  click(QStringLiteral("retryButton"));
  EXPECT_TRUE(waitUntil([&] { return !servers().loading(); }));
  EXPECT_NE(find(QStringLiteral("retryCard")), nullptr) << "a second failure keeps the card";
  EXPECT_EQ(find(QStringLiteral("serversScreen"))
                ->property("presenter")
                .value<QObject*>()
                ->property("subtitle")
                .toString(),
            QStringLiteral("1 on the Zanvi network · 6 coming soon"));
}

TEST_F(ServersScreenTest, OpeningMeasuresAndTheRefreshButtonMeasuresAgain) {
  // The handler holds this by reference, so a later assignment changes the answer to the next
  // probe. 149 and 150 lie on either side of the tone threshold, so both text and tone must
  // change.
  int delay = 149;
  hostAnswer = [&delay](const channel::MethodCall& call, channel::MethodResult& result) {
    if (call.method != "probe.tcp") {
      return false;
    }
    result.success(std::int32_t(delay));
    return true;
  };
  backend.setVpnLink("nl-ams-1", "vless://11111111-2222@nl.example.com:443?security=tls#NL");
  bootWithBackend(QStringLiteral("en"));
  signIn();
  // Finds the row anew on each call, since the list may have rebuilt it, and returns an empty
  // string while there is no row, so the wait can go on polling. The latency is the last tag once
  // it is known; until then another tag can be last, which is why callers compare the full string.
  const auto latencyTag = [&] {
    QQuickItem* row = find(QStringLiteral("serverRow:nl-ams-1"));
    const QVariantList tags = row != nullptr ? row->property("tags").toList() : QVariantList();
    return tags.isEmpty()
               ? QString()
               : tags.last().value<RowTag>().text + '/' + tags.last().value<RowTag>().tone;
  };
  openTab();
  ASSERT_TRUE(waitUntil([&] { return latencyTag() == QStringLiteral("149 ms/green"); }))
      << latencyTag().toStdString();

  ASSERT_TRUE(
      waitUntil([&] { return !servers().probing(); }));  // a running probe is not re-entered
  // Changed only after the first probe has ended, so 150 can come from no measurement but the one
  // the button starts.
  delay = 150;
  // Opening the tab may already have asked for the list, so the check is on the difference: the
  // button must add exactly one request.
  const int listsBefore = backend.count("GET", "/servers");
  click(QStringLiteral("refreshButton"));
  ASSERT_TRUE(waitUntil([&] { return latencyTag() == QStringLiteral("150 ms/outline"); }))
      << latencyTag().toStdString();
  EXPECT_TRUE(waitUntil([&] { return !servers().loading(); }));
  EXPECT_EQ(backend.count("GET", "/servers"), listsBefore + 1);
}

class LinkSheetTest : public ServersScreenTest {
 protected:
  void openSheet(const QString& id) {
    openTab();
    // Waits for a list that is both fresh and settled, so the click does not land on a row about
    // to be replaced.
    ASSERT_TRUE(waitUntil([&] { return servers().fresh() && !servers().loading(); }));
    click(QStringLiteral("showKey:") + id);
    ASSERT_NE(find(QStringLiteral("linkSheet")), nullptr);
  }
};

TEST_F(LinkSheetTest, SignedOutItAsksToSignInAndNeverCallsTheBackend) {
  bootWithBackend(QStringLiteral("ru"));
  openSheet(QStringLiteral("nl-ams-1"));
  // Gives a request time to reach the backend; without this pause the zero count below would prove
  // little.
  advance(std::chrono::milliseconds(500));
  EXPECT_EQ(text("linkError"),
            QStringLiteral("Войдите в аккаунт, чтобы получить ключ для этого сервера."));
  EXPECT_EQ(find(QStringLiteral("linkSpinner")), nullptr);
  EXPECT_EQ(find(QStringLiteral("linkCopy")), nullptr);
  EXPECT_EQ(backend.count("GET", "/vpn/link"), 0);
}

TEST_F(LinkSheetTest, SignedInItShowsAndCopiesTheLink) {
  bootWithBackend(QStringLiteral("en"));
  signIn();
  const std::string link = "vless://11111111-2222@nl.example.com:443?security=tls#NL";
  backend.setVpnLink("nl-ams-1", link);
  openSheet(QStringLiteral("nl-ams-1"));
  ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("linkText")) != nullptr; }));
  EXPECT_EQ(text("linkText"), QString::fromStdString(link));
  EXPECT_EQ(find(QStringLiteral("linkSubscription")), nullptr) << "no subscription URL given";
  EXPECT_EQ(text("linkCopy"), QStringLiteral("Copy link"));

  click(QStringLiteral("linkCopy"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(link));
  EXPECT_EQ(text("linkCopy"), QStringLiteral("Copied"));
}

TEST_F(LinkSheetTest, ASubscriptionUrlBringsItsPageButton) {
  bootWithBackend(QStringLiteral("en"));
  signIn();
  // The reply is written out by hand because the setVpnLink calls above pass only a server and a
  // link, and the button depends on subscriptionUrl.
  backend.script("GET", "/vpn/link",
                 {200, R"({"link":"vless://a@b.example.com:443#x","subscriptionUrl":)"
                       R"("https://sub.example.com/s/abc"})"});
  openSheet(QStringLiteral("nl-ams-1"));
  ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("linkSubscription")) != nullptr; }));
  EXPECT_EQ(text("linkSubscription"), QStringLiteral("Subscription page with QR"));
}

TEST_F(LinkSheetTest, FailuresReadAsTheConnectFlowTellsThem) {
  bootWithBackend(QStringLiteral("en"));
  signIn();
  // The backend knows no link for this server: "unknown or inactive server".
  openSheet(QStringLiteral("de-fra-2"));
  ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("linkError")) != nullptr; }));
  // The backend did answer here, so the note speaks of the server and not of a lost connection.
  EXPECT_EQ(text("linkError"),
            QStringLiteral("This server is unavailable right now. Try another one."));
  EXPECT_EQ(find(QStringLiteral("linkText")), nullptr);
}

}  // namespace
}  // namespace zanvi::uitest
