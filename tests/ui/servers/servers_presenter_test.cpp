// The catalogue screens' logic without a window: matching, tags, import status lines and the
// link sheet's states.

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include "app/core/api/api_errors.h"
#include "app/core/l10n/l.h"
#include "app/features/servers/keys_presenter.h"
#include "app/features/servers/server_link_presenter.h"
#include "app/features/servers/server_rows.h"
#include "app/features/servers/servers_state.h"

namespace zanvi {
namespace {

// Calls the row helpers, the keys presenter and the link presenter directly, so each rule is
// checked on plain values. Two free functions build a sample server and flatten tags into strings,
// which lets a whole tag row be compared as one list. The link tests share a fixture whose lambdas
// record each request, copy and opened address. Texts follow a global language setting, so L::init
// has to run before a text is read.
VpnServerInfo network(const QString& id, ServerTier tier = ServerTier::free) {
  VpnServerInfo info;
  info.id = id;
  info.country = QStringLiteral("Нидерланды");
  info.countryCode = QStringLiteral("NL");
  info.city = QStringLiteral("Амстердам");
  info.tier = tier;
  return info;
}

// Joins text and tone with a slash, so one list comparison covers wording, colour and order, and a
// mismatch prints readably.
QStringList texts(const QVariantList& tags) {
  QStringList list;
  for (const QVariant& tag : tags) {
    list << tag.value<RowTag>().text + '/' + tag.value<RowTag>().tone;
  }
  return list;
}

TEST(ServersPresenterLogic, MatchesOnCountryCityIdAndShownName) {
  L::init(QStringLiteral("en"));
  const VpnServerInfo server = network(QStringLiteral("nl-ams-1"));
  struct Case {
    const char* search;
    bool found;
  };
  // The sample's country and city are Russian, so the Cyrillic searches match stored fields, while
  // "amster" is in neither those nor the id. " AMS-1 " has to be trimmed and lower-cased before it
  // is found in "nl-ams-1". A blank search matches.
  const Case cases[] = {
      {"", true},       {"   ", true},     {"нидер", true}, {"АМСТЕР", true},
      {"amster", true},  // the English city name shown in an English interface
      {"nl-ams", true}, {" AMS-1 ", true}, {"fra", false},  {"xx", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(server_rows::matches(server, QString::fromUtf8(c.search)), c.found) << c.search;
  }
  // The search is lower-cased and the id is not: capitals in an id can never match.
  EXPECT_FALSE(server_rows::matches(network(QStringLiteral("NL-X")), QStringLiteral("nl-x")));
}

TEST(ServersPresenterLogic, TagsInTheirOrderWithTheLatencyThreshold) {
  L::init(QStringLiteral("en"));
  struct Case {
    VpnServerInfo server;
    bool online;
    std::optional<int> latency;
    QStringList expected;
  };
  VpnServerInfo demo = ServersState::demoServers()[3];  // us-nyc-1, premium, 96 ms
  // The tone changes between 149 and 150 ms: 149 is green, 150 already outline. Without a measured
  // latency the plain server gets no time tag, while the demo server falls back to its own 96 ms.
  const Case cases[] = {
      {network("a"), false, 149, {"vless · tls/outline", "149 ms/green"}},
      {network("a"), false, 150, {"vless · tls/outline", "150 ms/outline"}},
      {network("a"), false, std::nullopt, {"vless · tls/outline"}},
      {network("a", ServerTier::premium),
       true,
       12,
       {"online/solid", "vless · tls/outline", "premium/red", "12 ms/green"}},
      {demo, false, std::nullopt, {"demo/outline", "premium/red", "96 ms/outline"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(texts(server_rows::catalogueTags(c.server, c.online, c.latency)), c.expected)
        << c.server.id.toStdString();
  }
  // Switching the language mid-test shows that tags are worded when the call is made; the tones do
  // not depend on it.
  L::init(QStringLiteral("ru"));
  EXPECT_EQ(texts(server_rows::catalogueTags(network("a"), true, 20)),
            QStringList({"в сети/solid", "vless · tls/outline", "20 мс/green"}));
}

TEST(KeysPresenterLogic, ImportStatusLines) {
  L::init(QStringLiteral("en"));
  struct Case {
    ImportResult result;
    QString text;
    bool error;
  };
  // Only the first problem is ever shown: "second" and "other" appear in no expected text. With
  // nothing added that problem is the whole line and an error; with one key added it follows the
  // count and the line is no error.
  const Case cases[] = {
      {{0, {}},
       "No keys found. Supported: vless://, vmess://, trojan://, ss:// and subscription links.",
       true},
      {{0, {"first", "second"}}, "first", true},
      {{2, {}}, "Keys added: 2", false},
      {{1, {"broken", "other"}}, "Keys added: 1 · broken", false},
  };
  for (const Case& c : cases) {
    const auto [text, error] = KeysPresenter::importStatus(c.result);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(error, c.error) << c.text.toStdString();
  }
}

class LinkSheetLogic : public ::testing::Test {
 protected:
  void SetUp() override { L::init(QStringLiteral("en")); }
  // The lambdas capture the fixture, so it must outlive the presenter; each test keeps its
  // presenter as a local, which is destroyed first.
  ServerLinkPresenter::Ports ports(std::function<VpnLinkResult()> answer) {
    ServerLinkPresenter::Ports p;
    p.signedIn = [this] { return signedIn; };
    // A QCoro task starts at once and this one never suspends, so its answer or exception is ready
    // when the call returns. That is why the tests can read the state right after load() without
    // an event loop.
    p.fetchLink = [this, answer](QString id) -> QCoro::Task<VpnLinkResult> {
      asked << id;
      co_return answer();
    };
    p.copyText = [this](const QString& text) { copied << text; };
    p.openUrl = [this](const QString& url) { opened << url; };
    return p;
  }
  bool signedIn = true;
  QStringList asked, copied, opened;
};

TEST_F(LinkSheetLogic, SignedOutAsksNothing) {
  signedIn = false;
  ServerLinkPresenter sheet(ports([] { return VpnLinkResult{}; }));
  sheet.load(QStringLiteral("nl-ams-1"));
  EXPECT_EQ(sheet.state(), QStringLiteral("signedOut"));
  EXPECT_EQ(sheet.error(), QStringLiteral("Sign in to get a key for this server."));
  // Only fetchLink fills this list, so its being empty shows that load() stopped at the sign-in
  // check.
  EXPECT_TRUE(asked.isEmpty());
  sheet.copy();
  EXPECT_TRUE(copied.isEmpty()) << "nothing to copy without a link";
}

TEST_F(LinkSheetLogic, ReadyLinkIsCopiedAndItsPageOpened) {
  ServerLinkPresenter sheet(ports([] {
    return VpnLinkResult{"vless://x", QStringLiteral("https://sub/x")};
  }));
  sheet.load(QStringLiteral("nl-ams-1"));
  EXPECT_EQ(asked, QStringList{"nl-ams-1"});
  EXPECT_EQ(sheet.state(), QStringLiteral("ready"));
  EXPECT_FALSE(sheet.copied());
  sheet.copy();
  sheet.openSubscription();
  EXPECT_EQ(copied, QStringList{"vless://x"});
  EXPECT_TRUE(sheet.copied());
  EXPECT_EQ(opened, QStringList{"https://sub/x"});
}

TEST_F(LinkSheetLogic, OnlyWebAddressesAreOpened) {
  for (const char* url :
       {"file:///etc/passwd", "javascript:alert(1)", "ms-settings:", "https://"}) {
    ServerLinkPresenter sheet(ports([url] {
      return VpnLinkResult{"vless://x", QString::fromUtf8(url)};
    }));
    sheet.load(QStringLiteral("nl-ams-1"));
    sheet.openSubscription();
  }
  // The list lives in the fixture and gathers calls from all rounds, so one check after the loop
  // covers every address.
  EXPECT_TRUE(opened.isEmpty()) << opened.join(' ').toStdString();
}

TEST_F(LinkSheetLogic, FailuresBecomeNotes) {
  struct Case {
    std::function<VpnLinkResult()> answer;
    QString note;
  };
  // Each answer throws inside the coroutine, so the task carries the exception to whoever awaits
  // it. The timeout's eight seconds and host name do not appear in the expected note.
  const Case cases[] = {
      {[]() -> VpnLinkResult { throw AuthRequiredException(); },
       "Session expired — sign in again."},
      {[]() -> VpnLinkResult { throw PaidPlanRequiredException(); },
       "This server is available on Plus and Premium plans."},
      {[]() -> VpnLinkResult { throw BackendFailure(QStringLiteral("server_inactive")); },
       "This server is unavailable right now. Try another one."},
      {[]() -> VpnLinkResult {
         throw NetworkFailure::timedOut(std::chrono::seconds(8), QStringLiteral("api.test"));
       },
       "No connection to the Zanvi VPN server. Check your internet."},
  };
  for (const Case& c : cases) {
    // A new presenter per case keeps the note of an earlier failure from passing for this one.
    ServerLinkPresenter sheet(ports(c.answer));
    sheet.load(QStringLiteral("nl-ams-1"));
    EXPECT_EQ(sheet.state(), QStringLiteral("failed"));
    EXPECT_EQ(sheet.error(), c.note);
  }
}

}  // namespace
}  // namespace zanvi
