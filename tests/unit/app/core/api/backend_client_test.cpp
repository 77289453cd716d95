/*
 * Pins how the API client and the payment and referral services turn backend replies into results
 * or exceptions, and what they send. A test typically signs in, scripts a reply on the fixture's
 * backend and runs the coroutine to its end. It then compares the result, the text or kind of the
 * failure, or the requests the backend recorded. Much of it turns on exact wording, so changing a
 * message or a JSON field order breaks these tests.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/core/api/api_errors.h"
#include "app/core/api/backend_client.h"
#include "app/core/api/payments_service.h"
#include "app/core/api/referrals_service.h"
#include "unit/app/support/account_fixture.h"

namespace zanvi::testing {
namespace {

using ::testing::HasSubstr;

// Runs `task` and gives the text of what it threw ("" when it did not throw).
template <typename T>
std::string thrownText(QCoro::Task<T> task) {
  // The value of a successful task is dropped, and success gives the same "" that ReplyCase uses
  // for it, so one comparison covers both outcomes.
  try {
    run(std::move(task));
  } catch (const std::exception& error) {
    return error.what();
  }
  return {};
}

class BackendClientTest : public AccountFixture {};

TEST_F(BackendClientTest, ExpiredTokenIsRefreshedOnceAndTheCallRepeated) {
  signIn();
  backend.setVpnLink("nl-ams-1", "vless://id@host:443#a");
  const QString oldToken = *auth->accessToken();
  // From here the first GET is refused, one refresh follows and the GET is repeated, which gives
  // the two GETs and one POST counted below.
  backend.expireAccessTokens();

  const VpnLinkResult result = run(auth->api().vpnLink(QStringLiteral("nl-ams-1")));

  EXPECT_EQ(result.link, QStringLiteral("vless://id@host:443#a"));
  EXPECT_EQ(backend.count("GET", "/vpn/link"), 2);
  EXPECT_EQ(backend.count("POST", "/auth/refresh"), 1);
  EXPECT_NE(*auth->accessToken(), oldToken);
  // Both new tokens must reach storage as well as memory, or the next start would load a pair that
  // has been replaced.
  EXPECT_EQ(stored(TokenStorage::kAccessKey), auth->accessToken());
  EXPECT_EQ(stored(TokenStorage::kRefreshKey), auth->refreshToken());
  const auto requests = backend.requests();
  // The last request is the repeated GET; it must carry the new token and keep its query.
  EXPECT_EQ(requests.back().header("Authorization"),
            "Bearer " + auth->accessToken()->toStdString());
  EXPECT_EQ(requests.back().query, "serverId=nl-ams-1");
}

TEST_F(BackendClientTest, FailingRefreshEndsInAuthRequiredAndKeepsTheSession) {
  signIn();
  const auto before = auth->accessToken();
  backend.expireAccessTokens();
  // With the refresh refused too, the GET is not repeated, so it is counted once. The error goes
  // to the caller, while the old token and the signed-in status stay.
  backend.script("POST", "/auth/refresh", {401, R"({"error":"expired"})"});

  EXPECT_THROW(run(auth->api().vpnLink(QStringLiteral("nl-ams-1"))), AuthRequiredException);
  EXPECT_EQ(auth->accessToken(), before);
  EXPECT_EQ(auth->status(), AuthStatus::signedIn);
  EXPECT_EQ(backend.count("GET", "/vpn/link"), 1);
}

TEST_F(BackendClientTest, StillRefusedAfterTheRefreshIsNotRetriedAgain) {
  signIn();
  // The refresh works here, but the scripted 401 meets both attempts. The second refusal ends the
  // call instead of starting another refresh, which rules out an endless loop.
  backend.script("GET", "/referrals/me", {401, R"({"error":"nope"})"});
  ReferralsService referrals(auth->api(), QStringLiteral("https://site.example"));

  EXPECT_THROW(run(referrals.fetch()), AuthRequiredException);
  EXPECT_EQ(backend.count("GET", "/referrals/me"), 2);
  EXPECT_EQ(backend.count("POST", "/auth/refresh"), 1);
}

TEST_F(BackendClientTest, ConcurrentRefusalsShareOneRefresh) {
  signIn();
  backend.setVpnLink("a", "vless://id@a:1#a");
  backend.setVpnLink("b", "vless://id@b:1#b");
  backend.expireAccessTokens();

  // QCoro tasks start running when they are called, so both requests are under way before the
  // first one is waited for. Both meet the expired token, and the later refusal has to join the
  // refresh or use its outcome instead of starting its own.
  auto first = auth->api().vpnLink(QStringLiteral("a"));
  auto second = auth->api().vpnLink(QStringLiteral("b"));
  EXPECT_EQ(run(std::move(first)).link, QStringLiteral("vless://id@a:1#a"));
  EXPECT_EQ(run(std::move(second)).link, QStringLiteral("vless://id@b:1#b"));
  EXPECT_EQ(backend.count("POST", "/auth/refresh"), 1);
}

TEST_F(BackendClientTest, WithoutATokenSignedInCallsDoNotReachTheNetwork) {
  ReferralsService referrals(auth->api(), QStringLiteral("https://site.example"));
  PaymentsService payments(auth->api());
  // Nobody has signed in. Three services throw before sending anything, while accountInfo reports
  // the missing session as an empty result; the empty request list at the end covers all four
  // calls.
  EXPECT_THROW(run(auth->api().vpnLink(QStringLiteral("x"))), AuthRequiredException);
  EXPECT_THROW(run(referrals.fetch()), AuthRequiredException);
  EXPECT_THROW(
      run(payments.createInvoice(std::nullopt, QStringLiteral("month"), QStringLiteral("plus"))),
      AuthRequiredException);
  EXPECT_EQ(run(auth->api().accountInfo()), std::nullopt);
  EXPECT_TRUE(backend.requests().empty());
}

// One scripted reply and the failure it should lead to. In the parameterized suites the name
// becomes part of the test's name, so it may hold only letters, digits and underscores.
struct ReplyCase {
  const char* name;
  int status;
  const char* body;
  const char* thrown;  // text form of the failure; "" for success
};

class VpnLinkMappingTest : public AccountFixture,
                           public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(VpnLinkMappingTest, MapsTheReply) {
  signIn();
  const ReplyCase& c = GetParam();
  backend.script("GET", "/vpn/link", {c.status, c.body});
  try {
    const VpnLinkResult result = run(auth->api().vpnLink(QStringLiteral("nl-ams-1")));
    // Reached only when nothing was thrown, so a case that expects a failure fails here with its
    // expected text in the message.
    EXPECT_STREQ(c.thrown, "");
    EXPECT_EQ(result.link, QStringLiteral("vless://k@h:1"));
    EXPECT_EQ(result.subscriptionUrl, std::nullopt);
  } catch (const std::exception& error) {
    // A success case that throws fails here, because its expected text is empty.
    EXPECT_STREQ(error.what(), c.thrown);
  }
}

// Known server texts are matched exactly: "account is disabled" becomes user_blocked, while the
// same words with a capital A pass through unchanged. An error without a text of its own gets the
// general message, and so does a 200 whose body is not an object with a text link. The paid plan
// case is the one failure whose text has no "Exception: " prefix.
INSTANTIATE_TEST_SUITE_P(
    Replies, VpnLinkMappingTest,
    ::testing::Values(ReplyCase{"ok", 200, R"({"link":"vless://k@h:1"})", ""},
                      ReplyCase{"paid", 403, R"({"error":"this server requires a paid plan"})",
                                "paid_plan_required"},
                      ReplyCase{"blocked", 403, R"({"error":"account is disabled"})",
                                "Exception: user_blocked"},
                      ReplyCase{"inactive", 404, R"({"error":"unknown or inactive server"})",
                                "Exception: server_inactive"},
                      ReplyCase{"otherForbidden", 403, R"({"error":"Try later please"})",
                                "Exception: Try later please"},
                      ReplyCase{"caseMatters", 403, R"({"error":"Account is disabled"})",
                                "Exception: Account is disabled"},
                      ReplyCase{"htmlError", 502, "<html>bad gateway</html>",
                                "Exception: Could not get a key, try again"},
                      ReplyCase{"errorNotText", 500, R"({"error":42})",
                                "Exception: Could not get a key, try again"},
                      ReplyCase{"okNotJson", 200, "\xff\xfe garbage",
                                "Exception: Could not get a key, try again"},
                      ReplyCase{"okLinkWrongType", 200, R"({"link":5})",
                                "Exception: Could not get a key, try again"},
                      ReplyCase{"okArray", 200, R"(["vless://k@h:1"])",
                                "Exception: Could not get a key, try again"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackendClientTest, InvoiceSendsDaysOnlyForTheDaysPeriod) {
  signIn();
  PaymentsService payments(auth->api());
  const InvoiceResult invoice =
      run(payments.createInvoice(7, QStringLiteral("days"), QStringLiteral("plus")));
  EXPECT_THAT(invoice.paymentLink.toStdString(), HasSubstr("/pay/inv-1"));
  EXPECT_DOUBLE_EQ(invoice.amountUsd, 3.99);
  // Seven days are passed again, but a month has a fixed length, so the second body must leave the
  // field out.
  run(payments.createInvoice(7, QStringLiteral("month"), QStringLiteral("premium")));

  const auto requests = backend.requests();
  ASSERT_EQ(requests.size(), 2u);
  // Compared as raw text, which fixes the order of the fields as well as their values.
  EXPECT_EQ(requests[0].body, R"({"plan":"plus","period":"days","days":7})");
  EXPECT_EQ(requests[1].body, R"({"plan":"premium","period":"month"})");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
}

class InvoiceMappingTest : public AccountFixture,
                           public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(InvoiceMappingTest, MapsTheReply) {
  signIn();
  const ReplyCase& c = GetParam();
  backend.script("POST", "/payments/create-invoice", {c.status, c.body});
  PaymentsService payments(auth->api());
  // The period and plan play no part in these cases; the scripted reply alone decides the outcome.
  EXPECT_EQ(thrownText(payments.createInvoice(std::nullopt, QStringLiteral("year"),
                                              QStringLiteral("plus"))),
            c.thrown);
}

// A missing plan and a null "days" are accepted, as the first case shows, but a plan of the wrong
// type or a missing amount spoils the whole reply. Those get the same general message as a server
// error without text.
INSTANTIATE_TEST_SUITE_P(
    Replies, InvoiceMappingTest,
    ::testing::Values(
        ReplyCase{"ok", 200, R"({"paymentLink":"https://pay","amountUsd":35.88,"days":null})", ""},
        ReplyCase{"serverText", 400, R"({"error":"plan_unknown"})", "Exception: plan_unknown"},
        ReplyCase{"noText", 500, "oops", "Exception: Could not create an invoice, try again later"},
        ReplyCase{"okNotObject", 200, "[]",
                  "Exception: Could not create an invoice, try again later"},
        ReplyCase{"okPlanNotText", 200, R"({"paymentLink":"https://pay","amountUsd":1,"plan":3})",
                  "Exception: Could not create an invoice, try again later"},
        ReplyCase{"okAmountMissing", 200, R"({"paymentLink":"https://pay"})",
                  "Exception: Could not create an invoice, try again later"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackendClientTest, ReferralsReadCountsAndBuildTheLink) {
  signIn();
  ReferralsService referrals(auth->api(), QStringLiteral("https://site.example"));
  const ReferralInfo full = run(referrals.fetch());
  EXPECT_EQ(full.code, QStringLiteral("FRIEND42"));
  EXPECT_EQ(full.totalInvited, 3);
  EXPECT_EQ(full.totalRewarded, 2);
  EXPECT_EQ(full.daysEarned, 14);
  EXPECT_EQ(referrals.linkOf(full),
            QStringLiteral("https://site.example/dashboard-login.html?ref=FRIEND42"));

  // Counts are read leniently: 2.9 is cut to 2, 1e300 is held at the largest int, and the absent
  // totalRewarded becomes 0. Without a code there is no link to build.
  backend.script("GET", "/referrals/me", {200, R"({"totalInvited":2.9,"daysEarned":1e300})"}, 1);
  const ReferralInfo partial = run(referrals.fetch());
  EXPECT_EQ(partial.code, std::nullopt);
  EXPECT_EQ(referrals.linkOf(partial), std::nullopt);
  EXPECT_EQ(partial.totalInvited, 2);
  EXPECT_EQ(partial.totalRewarded, 0);
  EXPECT_EQ(partial.daysEarned, std::numeric_limits<int>::max());
}

TEST_F(BackendClientTest, ReferralFailures) {
  signIn();
  ReferralsService referrals(auth->api(), QStringLiteral("https://site.example"));
  // The expected text stands beside each case, so the last field of ReplyCase stays empty and
  // unused. A 503 with an HTML body reports the JSON error and not referrals_unavailable, so the
  // body is parsed before the status is judged. An invoice error with an unreadable body gets the
  // general message instead.
  const std::vector<std::pair<ReplyCase, const char*>> cases = {
      {{"serverText", 500, R"({"error":"later"})", ""}, "Exception: later"},
      {{"noText", 503, "[]", ""}, "Exception: referrals_unavailable"},
      {{"notJson", 503, "<html>", ""}, "the reply is not JSON"},
      {{"countNotNumber", 200, R"({"totalInvited":"3"})", ""},
       "type error: \"totalInvited\" is not a number"},
  };
  for (const auto& [c, expected] : cases) {
    backend.script("GET", "/referrals/me", {c.status, c.body}, 1);
    EXPECT_EQ(thrownText(referrals.fetch()), expected) << c.name;
  }
}

TEST_F(BackendClientTest, ServerListParsing) {
  // The country code is raised to upper case, but the tier is matched exactly: "PREMIUM" and the
  // number 7 both fall back to free. Absent texts become empty strings, whereas an absent audience
  // stays unset. A null country does not make the entry fail.
  backend.setServersBody(R"({"servers":[
      {"id":"a","country":"Германия","country_code":"de","city":"Берлин","tier":"premium",
       "region":"eu","audience":"europe"},
      {"id":"b","tier":"PREMIUM"},
      {"id":"c","country":null,"tier":7}]})");
  const auto servers = run(auth->api().servers());
  ASSERT_EQ(servers.size(), 3u);
  EXPECT_EQ(servers[0].countryCode, QStringLiteral("DE"));
  EXPECT_EQ(servers[0].city, QStringLiteral("Берлин"));
  EXPECT_EQ(servers[0].tier, ServerTier::premium);
  EXPECT_EQ(servers[0].audience, QStringLiteral("europe"));
  EXPECT_TRUE(servers[0].real);
  EXPECT_EQ(servers[1].countryCode, QString());
  EXPECT_EQ(servers[1].country, QString());
  EXPECT_EQ(servers[1].tier, ServerTier::free);
  EXPECT_EQ(servers[1].audience, std::nullopt);
  EXPECT_EQ(servers[2].tier, ServerTier::free);

  // A reply without the list counts as an empty catalogue, not as an error.
  backend.setServersBody("{}");
  EXPECT_TRUE(run(auth->api().servers()).empty());
}

TEST_F(BackendClientTest, ServerListFailures) {
  // No sign-in comes first, because the server list is open to callers without a session. The 503
  // carries valid JSON and is still reported by its status. Unlike a tier of the wrong type, a
  // region of the wrong type or a missing id rejects the whole list.
  const std::vector<std::pair<MockReply, const char*>> cases = {
      {{503, "{}"}, "Exception: GET /servers → 503"},
      {{200, "not json"}, "the reply is not JSON"},
      {{200, R"({"servers":{}})"}, "type error: \"servers\" is not a list"},
      {{200, R"({"servers":[{"country":"x"}]})"}, "type error: \"id\" is missing"},
      {{200, R"({"servers":[{"id":"a","region":5}]})"},
       "type error: \"region\" has the wrong type"},
      {{200, R"({"servers":[3]})"}, "type error: the reply is not a JSON object"},
  };
  for (const auto& [reply, expected] : cases) {
    backend.script("GET", "/servers", reply, 1);
    EXPECT_EQ(thrownText(auth->api().servers()), expected) << reply.body;
  }
}

// Runs `task` and gives the transport failure it threw; none when it threw nothing or
// something else.
template <typename T>
std::optional<NetworkFailure> thrownNetworkFailure(QCoro::Task<T> task) {
  try {
    // Only the failure matters, so a value the task returns is dropped.
    run(std::move(task));
  } catch (const NetworkFailure& failure) {
    return failure;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

TEST_F(BackendClientTest, TimeLimitEndsTheCallAsATimeout) {
  timeouts.servers = std::chrono::milliseconds(150);
  // The limits are handed over in the constructor, so a new AuthState is built after the change.
  auth = std::make_unique<AuthState>(*tokens, settings, timeouts);
  // The reply is held back for 5 seconds against a limit of 150 ms, so the limit has to end the
  // call.
  backend.script("GET", "/servers", {200, "{}", "application/json", std::chrono::seconds(5)});
  const auto failure = thrownNetworkFailure(auth->api().servers());
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), NetworkFailureKind::timedOut);
  EXPECT_EQ(failure->message(), QStringLiteral("no answer within 150 ms"));
  EXPECT_EQ(failure->address(), QStringLiteral("127.0.0.1"));
  // A slow backend does not mean the device is offline; in these tests only the failed host lookup
  // counts as that.
  EXPECT_FALSE(isOfflineFailure(*failure));
}

TEST_F(BackendClientTest, TransportFailuresNameTheirKind) {
  // Names under .invalid are reserved and never resolve, so the lookup fails whatever network the
  // test runs on.
  AuthState offline(*tokens, offlineSettings());
  const auto lookup = thrownNetworkFailure(offline.api().servers());
  ASSERT_TRUE(lookup);
  EXPECT_EQ(lookup->kind(), NetworkFailureKind::hostLookup);
  EXPECT_EQ(lookup->address(), QStringLiteral("no-such-host.invalid"));
  EXPECT_FALSE(lookup->message().isEmpty());
  // The system's own words, not an exception's name.
  EXPECT_FALSE(lookup->message().contains(QLatin1String("Exception")));
  EXPECT_TRUE(isOfflineFailure(*lookup));

  BuildSettings closedPort = settings;
  // Relies on nothing listening on local port 1. The refusal comes from a host that was reached,
  // so it must not count as offline.
  closedPort.backendBaseUrl = "http://127.0.0.1:1";
  AuthState refused(*tokens, closedPort);
  const auto refusal = thrownNetworkFailure(refused.api().servers());
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->kind(), NetworkFailureKind::refused);
  EXPECT_FALSE(isOfflineFailure(*refusal));

  // Five MiB of spaces after "{}" are still valid JSON, and "{}" alone would give an empty list,
  // so only the size can make this call fail.
  std::string huge(5 * 1024 * 1024, ' ');
  // Not a compressible type, so the transfer really is that large.
  backend.script("GET", "/servers", {200, "{}" + huge, "application/octet-stream"});
  const auto oversized = thrownNetworkFailure(auth->api().servers());
  ASSERT_TRUE(oversized);
  EXPECT_EQ(oversized->kind(), NetworkFailureKind::other);
  EXPECT_TRUE(oversized->message().startsWith(QLatin1String("reply larger than")));
}

TEST_F(BackendClientTest, UnauthenticatedCallsSendJsonAndNoBearer) {
  backend.addUser("ann@example.com", "pw");
  run(auth->loginWithEmail(QStringLiteral("ann@example.com"), QStringLiteral("pw")));
  // The spaces and the line break around the address must be gone from the body checked below.
  run(auth->requestPasswordReset(QStringLiteral("  ann@example.com \n")));
  const auto requests = backend.requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, R"({"email":"ann@example.com","password":"pw"})");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  // An absent header reads as an empty string here, so this shows that no bearer token was sent.
  EXPECT_EQ(requests[0].header("Authorization"), "");
  // Looked up by path and not by position, since signing in may send further requests before the
  // reset.
  const auto forgot = std::find_if(requests.begin(), requests.end(),
                                   [](const auto& r) { return r.path == "/auth/forgot"; });
  ASSERT_NE(forgot, requests.end());
  EXPECT_EQ(forgot->body, R"({"email":"ann@example.com","locale":"ru"})");
}

}  // namespace
}  // namespace zanvi::testing
