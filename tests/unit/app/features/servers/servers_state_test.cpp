#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include <QCoroTimer>

#include "app/core/storage/app_prefs.h"
#include "app/core/storage/custom_keys_store.h"
#include "app/core/vpn/vpn_service.h"
#include "app/features/servers/custom_server_entry.h"
#include "app/features/servers/server_list_model.h"
#include "app/features/servers/server_rows.h"
#include "app/features/servers/server_search_filter.h"
#include "app/features/servers/servers_state.h"
#include "unit/app/support/account_fixture.h"

namespace zanvi::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

const QString kLinkA = QStringLiteral("vless://11111111-2222@a.example.com:443?security=tls#Alpha");
const QString kLinkB = QStringLiteral("trojan://pass@b.example.com:8443#Beta%20Key");

// Delays are scripted per link; a link without one does not answer.
class FakeVpn : public VpnService {
 public:
  QHash<QString, int> delays;
  QStringList measured;

  VpnConnectionState state() const override { return VpnConnectionState::disconnected; }
  ConnectPhase phase() const override { return ConnectPhase::none; }
  std::optional<VpnServerInfo> currentServer() const override { return std::nullopt; }
  std::optional<QString> errorMessage() const override { return std::nullopt; }
  VpnSessionStats stats() const override { return {}; }
  bool isRealTunnel() const override { return false; }
  bool tunnelActive() const override { return false; }
  std::optional<QString> exitText() const override { return std::nullopt; }
  QCoro::Task<void> connect(ConnectRequest) override { co_return; }
  QCoro::Task<void> disconnect() override { co_return; }
  QCoro::Task<std::optional<int>> measureDelay(QString link) override {
    measured.push_back(link);
    if (delays.contains(link)) {
      co_return delays.value(link);
    }
    co_return std::nullopt;
  }
  void dispose() override {}
};

class ServersStateTest : public AccountFixture {
 protected:
  void SetUp() override {
    AccountFixture::SetUp();
    prefs = std::make_unique<AppPrefs>(folder.filePath(QStringLiteral("prefs.ini")));
    prefs->init();
    keys = std::make_unique<CustomKeysStore>(*store);
    ServersStateOptions options;
    options.tcpProbe = [this](QString host, int port) -> QCoro::Task<std::optional<int>> {
      probed.push_back(host + ':' + QString::number(port));
      co_return host.startsWith(QLatin1String("a.")) ? std::optional<int>(42) : std::nullopt;
    };
    options.subscriptionTimeout = std::chrono::milliseconds(300);
    servers = std::make_unique<ServersState>(*prefs, *keys, auth->api(), options);
  }

  ImportResult import(const QString& text) {
    ImportResult result = run(servers->importKeys(text));
    settle(std::chrono::milliseconds(50));  // the custom probe it starts
    return result;
  }

  std::unique_ptr<AppPrefs> prefs;
  std::unique_ptr<CustomKeysStore> keys;
  std::unique_ptr<ServersState> servers;
  QStringList probed;
};

TEST_F(ServersStateTest, SelectionFallsBackToTheFirstNetworkServer) {
  EXPECT_EQ(servers->selected().id, QStringLiteral("nl-ams-1"));
  prefs->setSelectedServerId(QStringLiteral("gone-1"));
  EXPECT_EQ(servers->selected().id, QStringLiteral("nl-ams-1"));
  prefs->setSelectedServerId(QStringLiteral("tr-ist-1"));
  EXPECT_EQ(servers->selected().id, QStringLiteral("tr-ist-1"));

  SignalCounter notified(servers.get(), &ServersState::changed);
  servers->select(*servers->byId(QStringLiteral("jp-tyo-1")));
  EXPECT_EQ(notified.count(), 1);
  EXPECT_EQ(prefs->selectedServerId(), QStringLiteral("jp-tyo-1"));
  EXPECT_EQ(servers->byId(std::nullopt), std::nullopt);

  QStringList ids;
  for (const auto& server : servers->all()) {
    ids.push_back(server.id);
  }
  EXPECT_EQ(ids, QStringList({"nl-ams-1", "de-fra-1", "gb-lon-1", "tr-ist-1", "us-nyc-1",
                              "jp-tyo-1", "sg-sin-1"}));
  const auto demos = ServersState::demoServers();
  EXPECT_FALSE(demos[0].real);
  EXPECT_EQ(demos[3].tier, ServerTier::premium);
  EXPECT_EQ(demos[5].latency, 205);
  EXPECT_EQ(demos[0].city, QStringLiteral("Frankfurt"));
}

TEST_F(ServersStateTest, RefreshReplacesTheListOnlyWithANonEmptyOne) {
  run(servers->refresh());
  EXPECT_TRUE(servers->fresh());
  EXPECT_TRUE(servers->refreshedAt());
  ASSERT_EQ(servers->networkServers().size(), 2u);
  EXPECT_EQ(servers->networkServers()[1].id, QStringLiteral("de-fra-2"));

  backend.setServersBody(R"({"servers":[]})");
  run(servers->refresh());
  EXPECT_EQ(servers->networkServers().size(), 2u);

  backend.script("GET", "/servers", {500, "{}"}, 1);
  ::testing::internal::CaptureStderr();
  run(servers->refresh());
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("[ZanviVPN] GET /servers failed: Exception: GET /servers → 500"));
  EXPECT_EQ(servers->refreshErrorText(),
            QStringLiteral("Server list not refreshed — showing the saved one."));
  EXPECT_EQ(servers->networkServers().size(), 2u);
  EXPECT_FALSE(servers->loading());

  run(servers->refresh());
  EXPECT_EQ(servers->refreshError(), std::nullopt);
}

TEST_F(ServersStateTest, SecondRefreshWhileOneRunsReturnsAtOnce) {
  backend.script(
      "GET", "/servers",
      {200, R"({"servers":[{"id":"x"}]})", "application/json", std::chrono::milliseconds(200)});
  auto first = servers->refresh();
  EXPECT_TRUE(servers->loading());
  run(servers->refresh(), std::chrono::milliseconds(50));
  run(std::move(first));
  EXPECT_EQ(backend.count("GET", "/servers"), 1);
  EXPECT_EQ(servers->networkServers()[0].id, QStringLiteral("x"));
}

TEST_F(ServersStateTest, LatencyProbeNeedsASessionAndCachesLinks) {
  FakeVpn vpn;
  SignalCounter notified(servers.get(), &ServersState::changed);
  run(servers->probeLatency(*auth, vpn));
  EXPECT_EQ(notified.count(), 0);
  EXPECT_TRUE(backend.requests().empty());

  signIn();
  run(servers->refresh());
  backend.setVpnLink("nl-ams-1", "vless://u@nl:443#nl");
  vpn.delays.insert(QStringLiteral("vless://u@nl:443#nl"), 31);  // de-fra-2 has no link: 404
  ::testing::internal::CaptureStderr();
  run(servers->probeLatency(*auth, vpn));
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("[ZanviVPN] latency de-fra-2: Exception: server_inactive"));
  EXPECT_EQ(servers->latencyOf(QStringLiteral("nl-ams-1")), 31);
  EXPECT_EQ(servers->latencyOf(QStringLiteral("de-fra-2")), std::nullopt);
  EXPECT_FALSE(servers->probing());

  backend.clearRequests();
  run(servers->probeLatency(*auth, vpn));  // only the one without a latency is tried again
  EXPECT_EQ(backend.count("GET", "/vpn/link"), 1);
  vpn.delays.insert(QStringLiteral("vless://u@nl:443#nl"), 12);
  run(servers->probeLatency(*auth, vpn, true));  // forced: cached link, new measurement
  EXPECT_EQ(backend.count("GET", "/vpn/link"), 2);
  EXPECT_EQ(servers->latencyOf(QStringLiteral("nl-ams-1")), 12);
}

TEST_F(ServersStateTest, ImportAddsEachNewLinkOnceAndSelectsTheFirstKey) {
  const ImportResult first = import(kLinkA + "\n\n" + kLinkA + "  " + kLinkB);
  EXPECT_EQ(first.added, 2);
  EXPECT_TRUE(first.errors.isEmpty());
  ASSERT_EQ(servers->customServers().size(), 2u);
  const VpnServerInfo alpha = servers->customServers()[0];
  EXPECT_EQ(alpha.id, customKeyId(kLinkA));
  EXPECT_EQ(alpha.country, QStringLiteral("a.example.com:443"));
  EXPECT_EQ(alpha.countryCode, QStringLiteral("VL"));
  EXPECT_EQ(alpha.city, QStringLiteral("Alpha"));
  EXPECT_EQ(alpha.link, kLinkA);
  EXPECT_EQ(servers->customServers()[1].city, QStringLiteral("Beta Key"));
  EXPECT_EQ(servers->customServers()[1].countryCode, QStringLiteral("TR"));
  EXPECT_EQ(servers->selected().id, alpha.id);
  EXPECT_EQ(servers->customLatency().value(alpha.id), 42);
  EXPECT_EQ(servers->customLatency().value(servers->customServers()[1].id), std::nullopt);

  const ImportResult again = import(QStringLiteral(" ") + kLinkB + QStringLiteral(" "));
  EXPECT_EQ(again.added, 0);
  EXPECT_TRUE(again.errors.isEmpty());

  servers->select(*servers->byId(QStringLiteral("gb-lon-1")));
  const QString linkC = QStringLiteral("ss://YWVzLTI1Ni1nY206cGFzcw@c.example.com:8388#C");
  const ImportResult mixed = import(linkC + QStringLiteral("\nvless://@nohost"));
  EXPECT_EQ(mixed.added, 1);
  EXPECT_THAT(mixed.errors, ElementsAre(QStringLiteral("vless: нет uuid или адреса")));
  EXPECT_EQ(servers->selected().id, QStringLiteral("gb-lon-1"));

  CustomKeysStore reread(*store);
  EXPECT_EQ(run(reread.read()).size(), 3u);
}

TEST_F(ServersStateTest, SubscriptionDownloads) {
  backend.serveStatic("/sub/plain",
                      {200, (kLinkA + "\r\n" + kLinkB).toStdString(), "text/plain; charset=utf-8"});
  backend.serveStatic(
      "/sub/base64",
      {200, QByteArray(kLinkB.toUtf8() + "\n").toBase64().toStdString(), "text/plain"});
  backend.serveStatic("/sub/down", {503, "busy", "text/plain"});
  backend.serveStatic("/sub/empty", {200, "nothing here", "text/plain"});
  backend.serveStatic("/sub/slow", {200, "", "text/plain", std::chrono::seconds(3)});
  const QString base = QString::fromStdString(backend.baseUrl());

  const ImportResult result = import(base + "/sub/plain " + base + "/sub/base64\n" + base +
                                     "/sub/down " + base + "/sub/empty " + base + "/sub/slow");
  EXPECT_EQ(result.added, 2);
  ASSERT_EQ(result.errors.size(), 3);
  EXPECT_EQ(result.errors[0], QStringLiteral("Could not download the subscription: HTTP 503"));
  EXPECT_EQ(result.errors[1], QStringLiteral("No keys found in the subscription"));
  // The fixture's 300 ms limit, in plain words rather than an exception's name.
  EXPECT_EQ(result.errors[2],
            QStringLiteral("Could not download the subscription: no answer within 300 ms"));
  const auto requests = backend.requests();
  EXPECT_EQ(requests.front().header("User-Agent"), "ZanviVPN/1.0");

  L::init(QStringLiteral("ru"));
  const ImportResult russian = import(base + "/sub/down");
  L::init(QStringLiteral("en"));
  EXPECT_THAT(russian.errors, ElementsAre(QStringLiteral("Не удалось скачать подписку: HTTP 503")));
}

TEST_F(ServersStateTest, RemoveAndRename) {
  import(kLinkA + " " + kLinkB);
  const QString alpha = customKeyId(kLinkA);
  const QString beta = customKeyId(kLinkB);
  const QDateTime addedAt = servers->customKeys()[1].addedAt;

  run(servers->renameCustom(beta, QStringLiteral("Работа")));
  EXPECT_EQ(servers->byId(beta)->city, QStringLiteral("Работа"));
  EXPECT_EQ(servers->customKeys()[1].link, kLinkB);
  EXPECT_EQ(servers->customKeys()[1].addedAt, addedAt);

  ASSERT_EQ(servers->selected().id, alpha);
  run(servers->removeCustom(alpha));
  EXPECT_EQ(servers->selected().id, QStringLiteral("nl-ams-1"));
  EXPECT_FALSE(servers->customLatency().contains(alpha));
  CustomKeysStore reread(*store);
  const auto stored = run(reread.read());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].name, QStringLiteral("Работа"));
}

TEST_F(ServersStateTest, KeysThatStopParsingStayStoredButAreNotShown) {
  const QDateTime when(QDate(2026, 3, 1), QTime(9, 30, 0, 250));
  run(keys->write({{QStringLiteral("key-1"), QString(), kLinkA, when},
                   {QStringLiteral("key-2"), QString(), QStringLiteral("vless://@broken"), when}}));
  ::testing::internal::CaptureStderr();
  run(servers->loadCustom());
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("[ZanviVPN] custom key key-2 skipped: vless: нет uuid или адреса"));
  EXPECT_EQ(servers->customKeys().size(), 2u);
  ASSERT_EQ(servers->customServers().size(), 1u);
  EXPECT_EQ(servers->customServers()[0].id, QStringLiteral("key-1"));

  run(store->write(QString::fromLatin1(CustomKeysStore::kStoreKey), QStringLiteral("{oops")));
  run(servers->loadCustom());
  EXPECT_TRUE(servers->customKeys().empty());
  EXPECT_EQ(run(store->read(QString::fromLatin1(CustomKeysStore::kStoreKey))),
            QStringLiteral("{oops"));
}

// What a list view hears from a model, one text per signal.
class ModelEvents {
 public:
  explicit ModelEvents(QAbstractItemModel& model) {
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &_context,
                     [this](const QModelIndex&, int a, int b) { add("insert", a, b); });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &_context,
                     [this](const QModelIndex&, int a, int b) { add("remove", a, b); });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &_context,
                     [this](const QModelIndex& a, const QModelIndex& b, const QList<int>& roles) {
                       add("change", a.row(), b.row());
                       changedRoles << roles;
                     });
    QObject::connect(&model, &QAbstractItemModel::modelReset, &_context,
                     [this] { events << QStringLiteral("reset"); });
  }
  QStringList take() {
    changedRoles.clear();
    return std::exchange(events, {});
  }
  QStringList events;
  // Per change, the roles it names (none: every role).
  QList<QList<int>> changedRoles;

 private:
  void add(const char* what, int first, int last) {
    events << QStringLiteral("%1 %2-%3").arg(QLatin1String(what)).arg(first).arg(last);
  }
  QObject _context;
};

TEST_F(ServersStateTest, OwnKeyRowsChangeOneAtATime) {
  FakeVpn vpn;
  ServerListModel rows(*servers, vpn, ServerListModel::Section::custom);
  ModelEvents heard(rows);
  const QString linkC = QStringLiteral("ss://YWVzLTI1Ni1nY206cGFzcw@c.example.com:8388#C");
  import(kLinkA + " " + kLinkB + " " + linkC);
  const QStringList afterImport = heard.take();
  ASSERT_FALSE(afterImport.isEmpty());
  EXPECT_EQ(afterImport.front(), QStringLiteral("insert 0-2")) << "the rows come in one insert";
  for (const QString& event : afterImport.mid(1)) {
    // The first key becomes the selected one; each check's answer reaches its own row.
    EXPECT_TRUE(QStringList({"change 0-0", "change 1-1", "change 2-2"}).contains(event))
        << event.toStdString();
  }
  EXPECT_EQ(
      rows.data(rows.index(0), ServerListModel::KeyTagsRole).toList().last().value<RowTag>().text,
      QStringLiteral("42 ms"));

  // A check of all keys: each answer changes only what the check shows of its row.
  heard.take();
  run(servers->probeCustom());
  EXPECT_EQ(heard.events, QStringList({"change 0-0", "change 1-1", "change 2-2"}));
  for (const QList<int>& roles : heard.changedRoles) {
    EXPECT_EQ(roles, QList<int>({ServerListModel::KeyTagsRole, ServerListModel::NoAnswerRole}));
  }

  heard.take();
  run(servers->renameCustom(customKeyId(kLinkB), QStringLiteral("Office")));
  EXPECT_EQ(heard.changedRoles, QList<QList<int>>{{}}) << "a renamed row changes as a whole";
  EXPECT_EQ(heard.take(), QStringList{"change 1-1"});
  EXPECT_EQ(rows.data(rows.index(1), ServerListModel::NameRole), QStringLiteral("Office"));

  servers->select(*servers->byId(customKeyId(linkC)));
  EXPECT_EQ(heard.take(), QStringList({"change 0-0", "change 2-2"}))
      << "only the rows the selection leaves and reaches";
  EXPECT_TRUE(rows.data(rows.index(2), ServerListModel::SelectedRole).toBool());

  run(servers->removeCustom(customKeyId(kLinkA)));
  EXPECT_EQ(heard.take(), QStringList{"remove 0-0"});
  ASSERT_EQ(rows.rowCount(), 2);
  EXPECT_EQ(rows.data(rows.index(0), ServerListModel::NameRole), QStringLiteral("Office"));
  EXPECT_EQ(rows.data(rows.index(1), ServerListModel::IdRole), customKeyId(linkC));
}

TEST_F(ServersStateTest, SearchFiltersTheRowsThatAreThere) {
  FakeVpn vpn;
  auto* rows = new ServerListModel(*servers, vpn, ServerListModel::Section::custom);
  ServerSearchFilter filter(rows);
  rows->setParent(&filter);
  import(kLinkA + " " + kLinkB);
  ModelEvents heard(*rows);
  struct Case {
    const char* search;
    QStringList ids;
  };
  const Case cases[] = {
      {"  BETA ", {customKeyId(kLinkB)}},
      {"example.com:443", {customKeyId(kLinkA)}},
      {"nothing", {}},
      {"", {customKeyId(kLinkA), customKeyId(kLinkB)}},
  };
  for (const Case& c : cases) {
    filter.setSearch(QString::fromUtf8(c.search));
    QStringList ids;
    for (int row = 0; row < filter.rowCount(); ++row) {
      ids << filter.data(filter.index(row, 0), ServerListModel::IdRole).toString();
    }
    EXPECT_EQ(ids, c.ids) << c.search;
    EXPECT_EQ(filter.count(), c.ids.size());
  }
  EXPECT_TRUE(heard.events.isEmpty()) << "searching leaves the rows as they are";
}

TEST_F(ServersStateTest, ChecksRunAFewAtATimeAndEachAnswerShowsAtOnce) {
  int running = 0;
  int most = 0;
  ServersStateOptions options;
  std::set<std::pair<QString, int>> asked;
  options.tcpProbe = [&](QString host, int port) -> QCoro::Task<std::optional<int>> {
    asked.emplace(host, port);
    most = std::max(most, ++running);
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    --running;
    co_return 7;
  };
  ServersState state(*prefs, *keys, auth->api(), options);
  QStringList links;
  for (int i = 0; i < 38; ++i) {
    links << QStringLiteral("vless://11111111-2222@h%1.example.com:443?security=tls#K%1").arg(i);
  }
  // An IPv6 host and another protocol: each check asks for the host and port the key names.
  links << QStringLiteral("vless://11111111-2222@[2001:db8::7]:8443?security=tls#Six")
        << QStringLiteral("ss://YWVzLTI1Ni1nY206cGFzcw@c.example.com:8388#C");
  int answersWhileChecking = 0;
  QObject::connect(&state, &ServersState::customUpdated, &state,
                   [&] { answersWhileChecking += state.probingCustom() ? 1 : 0; });
  EXPECT_EQ(run(state.importKeys(links.join('\n'))).added, 40);
  for (int i = 0; i < 100 && state.probingCustom(); ++i) {
    settle(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(state.probingCustom());
  EXPECT_EQ(most, ServersState::kProbeConcurrency);
  EXPECT_EQ(answersWhileChecking, 40) << "each row is updated when its answer comes";
  EXPECT_EQ(state.customLatency().size(), 40);
  std::set<std::pair<QString, int>> named;
  for (const QString& link : links) {
    const ParsedKey parsed = KeyParser::parse(link.toStdString());
    named.emplace(QString::fromStdString(parsed.host), parsed.port);
  }
  EXPECT_EQ(asked, named);
  EXPECT_TRUE(asked.count({QStringLiteral("h7.example.com"), 443}));
}

struct DecodeCase {
  const char* name;
  const char* stored;
  std::size_t keys;
};

class CustomKeysDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(CustomKeysDecodeTest, DamageDiscardsEverything) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(
      CustomKeysStore::decode(QString::fromUtf8(c.stored), QDateTime::currentDateTime()).size(),
      c.keys);
}

INSTANTIATE_TEST_SUITE_P(
    Values, CustomKeysDecodeTest,
    ::testing::Values(DecodeCase{"emptyList", "[]", 0}, DecodeCase{"empty", "", 0},
                      DecodeCase{"notJson", "[{", 0}, DecodeCase{"object", R"({"id":"a"})", 0},
                      DecodeCase{"valid",
                                 R"([{"id":"a","link":"l"},{"id":"b","name":null,"link":"m"}])", 2},
                      DecodeCase{"oneWithoutLink", R"([{"id":"a","link":"l"},{"id":"b"}])", 0},
                      DecodeCase{"idNotText", R"([{"id":1,"link":"l"}])", 0},
                      DecodeCase{"elementNotObject", R"([{"id":"a","link":"l"},"x"])", 0},
                      DecodeCase{"nameWrongType", R"([{"id":"a","link":"l","name":5}])", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CustomKeysStoreText, RoundTripKeepsOrderAndTimes) {
  const QDateTime now = QDateTime::currentDateTime();
  const std::vector<CustomKey> keys = {
      {QStringLiteral("key-1f"), QStringLiteral("Дом"), QStringLiteral("vless://a@b:1"),
       QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678))},
      {QStringLiteral("key-2"), QString(), QStringLiteral("ss://x"),
       QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59, 1))}};
  const QString text = CustomKeysStore::encode(keys);
  EXPECT_THAT(
      text.toStdString(),
      HasSubstr(
          R"({"id":"key-1f","name":"Дом","link":"vless://a@b:1","addedAt":"2026-01-02T03:04:05.678000"})"));
  EXPECT_EQ(CustomKeysStore::decode(text, now), keys);

  const auto undated = CustomKeysStore::decode(
      QStringLiteral(R"([{"id":"a","link":"l","addedAt":"yesterday"}])"), now);
  ASSERT_EQ(undated.size(), 1u);
  EXPECT_EQ(undated[0].addedAt, now);
  EXPECT_EQ(undated[0].name, QString());
}

}  // namespace
}  // namespace zanvi::testing
