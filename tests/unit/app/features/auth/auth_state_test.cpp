/*
 * Drives AuthState against a test backend and a token store, both from the account fixture, and
 * checks sign-in, restore, refresh, sign-out, account deletion and password reset. run() blocks
 * until a coroutine ends, and settle() lets work that outlives it finish, such as fetching the
 * plan. The backend answers from its users unless script() puts a fixed reply on a path. Two
 * parameterized suites map replies to the status and text the user gets. The offline tests build a
 * second AuthState on the same token storage with settings that cannot reach a server.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "unit/app/support/account_fixture.h"

namespace zanvi::testing {
namespace {

using ::testing::HasSubstr;

class AuthStateTest : public AccountFixture {
 protected:
  int notifications = 0;
  // Counting starts when this is called, so changes made while the fixture or the test was being
  // set up stay out of the number.
  void count() {
    QObject::connect(auth.get(), &AuthState::changed, [this] { ++notifications; });
  }
};

TEST_F(AuthStateTest, SignInStoresTheSessionAndFetchesThePlan) {
  backend.addUser("ann@example.com", "pw", "plus", "2030-05-01T10:00:00.123456Z");
  count();
  run(auth->loginWithEmail(QStringLiteral("ann@example.com"), QStringLiteral("pw")));
  EXPECT_EQ(auth->status(), AuthStatus::signedIn);
  EXPECT_FALSE(auth->loading());
  EXPECT_EQ(auth->error(), std::nullopt);
  EXPECT_EQ(stored(TokenStorage::kAccessKey), auth->accessToken());
  EXPECT_EQ(stored(TokenStorage::kEmailKey), QStringLiteral("ann@example.com"));
  // loginWithEmail() returns before the plan has arrived, so the plan checks have to wait for the
  // request that follows it.
  settle();
  EXPECT_EQ(auth->plan(), QStringLiteral("plus"));
  ASSERT_TRUE(auth->planExpiresAt());
  // QTime holds milliseconds, so the .123456 seconds sent by the backend are expected as 123.
  EXPECT_EQ(auth->planExpiresAt()->toUTC(),
            QDateTime(QDate(2030, 5, 1), QTime(10, 0, 0, 123), Qt::UTC));
  EXPECT_GE(notifications, 3);  // loading, signed in, plan
}

// One backend reply and the text it should lead to. The name becomes part of the test's name, so
// it must be unique and made of letters and digits.
struct SignInCase {
  const char* name;
  MockReply reply;
  const char* error;  // empty: signed in
};

class SignInReplyTest : public AuthStateTest, public ::testing::WithParamInterface<SignInCase> {};

TEST_P(SignInReplyTest, MapsTheReply) {
  const SignInCase& c = GetParam();
  backend.script("POST", "/auth/login", c.reply);
  run(auth->loginWithEmail(QStringLiteral("typed@example.com"), QStringLiteral("pw")));
  EXPECT_EQ(auth->errorText().toStdString(), c.error);
  // This looks at the first character: "" starts with the terminating zero and expects signedIn,
  // while "The request failed" starts with 'T' and expects signedOut.
  EXPECT_EQ(auth->status(), *c.error ? AuthStatus::signedOut : AuthStatus::signedIn);
  EXPECT_FALSE(auth->loading());
}

// A success status is not enough: both tokens must be there as strings, so a missing refresh
// token, or the number 7 in its place, counts as an unexpected response. An error status shows the
// server's own "error" text if there is one and a general text otherwise. The timeout case holds
// its reply back for three seconds, longer than the client waits.
INSTANTIATE_TEST_SUITE_P(
    Replies, SignInReplyTest,
    ::testing::Values(SignInCase{"created", {201, R"({"accessToken":"a","refreshToken":"r"})"}, ""},
                      SignInCase{
                          "serverText", {401, R"({"error":"Неверный e-mail"})"}, "Неверный e-mail"},
                      SignInCase{"noText", {500, "<html/>"}, "The request failed"},
                      SignInCase{"noRefresh",
                                 {200, R"({"accessToken":"a"})"},
                                 "The server returned an unexpected response. Try again later."},
                      SignInCase{"tokenWrongType",
                                 {200, R"({"accessToken":"a","refreshToken":7})"},
                                 "The server returned an unexpected response. Try again later."},
                      SignInCase{"notJson",
                                 {200, "\xc3\x28 not json"},
                                 "The server returned an unexpected response. Try again later."},
                      SignInCase{"timeout",
                                 {200, "{}", "application/json", std::chrono::seconds(3)},
                                 "The server is unavailable right now. Try again later."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AuthStateTest, ReplyWithoutUserKeepsTheTypedEmail) {
  // The reply has no "user" object, so the address has to come from what was typed.
  backend.script("POST", "/auth/login", {200, R"({"accessToken":"a","refreshToken":"r"})"});
  run(auth->loginWithEmail(QStringLiteral("typed@example.com"), QStringLiteral("pw")));
  EXPECT_EQ(auth->email(), QStringLiteral("typed@example.com"));
}

TEST_F(AuthStateTest, OfflineSignInSaysSoAndLogsTheFailure) {
  // It shares the token storage with auth but has its own settings, whose host name ends in
  // .invalid and so cannot be resolved.
  AuthState offline(*tokens, offlineSettings());
  ::testing::internal::CaptureStderr();
  run(offline.registerWithEmail(QStringLiteral("a@b.c"), QStringLiteral("pw")));
  // This also ends the capture begun before the call, so the log is read once and kept in a
  // variable for the three checks below.
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(offline.errorText(),
            QStringLiteral("No internet on this computer. Check the network cable or Wi‑Fi."));
  // The system's own words about the lookup, which name the host.
  EXPECT_THAT(log, HasSubstr("[ZanviVPN] _authRequest(/auth/register) failed: "));
  EXPECT_THAT(log, HasSubstr("no-such-host.invalid"));
  // The password was part of the failed request and must not reach the log.
  EXPECT_THAT(log, ::testing::Not(HasSubstr("pw")));
  offline.clearError();
  EXPECT_EQ(offline.error(), std::nullopt);
}

TEST_F(AuthStateTest, RestoreNeedsBothTokens) {
  // Writing to the store directly leaves it with an access token and no refresh token, a state
  // saveTokens() is not used for here. Restoring must then stay signed out.
  run(store->write(QString::fromLatin1(TokenStorage::kAccessKey), QStringLiteral("a")));
  run(auth->restoreSession());
  EXPECT_EQ(auth->status(), AuthStatus::signedOut);

  backend.addUser("ann@example.com", "pw", "premium", "not a date");
  const auto [access, refresh] = backend.issueTokens("ann@example.com");
  // The e-mail address sits between the two tokens. All three are strings, so a wrong order would
  // still compile.
  run(tokens->saveTokens(QString::fromStdString(access), QStringLiteral("ann@example.com"),
                         QString::fromStdString(refresh)));
  // A fresh object has nothing in memory, so what it knows after restoring must have come from the
  // store.
  AuthState restored(*tokens, settings);
  run(restored.restoreSession());
  EXPECT_EQ(restored.status(), AuthStatus::signedIn);
  EXPECT_EQ(restored.email(), QStringLiteral("ann@example.com"));
  settle();
  EXPECT_EQ(restored.plan(), QStringLiteral("premium"));
  // An expiry that cannot be read is dropped by itself. The plan from the same reply is kept.
  EXPECT_EQ(restored.planExpiresAt(), std::nullopt);
}

TEST_F(AuthStateTest, SignOutWhileOfflineStillClearsTheSession) {
  run(tokens->saveTokens(QStringLiteral("a"), QStringLiteral("x@y.z"), QStringLiteral("r")));
  AuthState offline(*tokens, offlineSettings());
  // Restoring works from the stored tokens without reaching the server, which is how an offline
  // session can be signed in at all.
  run(offline.restoreSession());
  ASSERT_EQ(offline.status(), AuthStatus::signedIn);
  run(offline.signOut());
  // Signing out ends in guest, unlike a failed sign-in or restore, which leaves signedOut. The
  // server cannot be told here, yet both the values in memory and the stored tokens must be gone.
  EXPECT_EQ(offline.status(), AuthStatus::guest);
  EXPECT_EQ(offline.accessToken(), std::nullopt);
  EXPECT_EQ(offline.email(), std::nullopt);
  EXPECT_EQ(stored(TokenStorage::kAccessKey), std::nullopt);
  EXPECT_EQ(stored(TokenStorage::kRefreshKey), std::nullopt);
}

TEST_F(AuthStateTest, SignOutSendsTheRefreshToken) {
  signIn();
  // Read before signing out, because afterwards the session no longer holds it.
  const std::string refresh = auth->refreshToken()->toStdString();
  run(auth->signOut());
  EXPECT_EQ(backend.requests().back().body, R"({"refreshToken":")" + refresh + R"("})");
  EXPECT_EQ(auth->status(), AuthStatus::guest);
}

TEST_F(AuthStateTest, FailedRefreshLeavesEverythingAsItWas) {
  signIn();
  const auto access = auth->accessToken();
  const auto refresh = auth->refreshToken();
  // A refresh has to bring both tokens. With one missing the call returns false, and the old pair
  // stays in use instead of being half replaced.
  backend.script("POST", "/auth/refresh", {200, R"({"accessToken":"only"})"});
  EXPECT_FALSE(run(auth->refreshAccessToken()));
  EXPECT_EQ(auth->accessToken(), access);
  EXPECT_EQ(auth->refreshToken(), refresh);
  EXPECT_EQ(auth->status(), AuthStatus::signedIn);
}

// One reply to the deletion request and the text it should produce. As with sign-in, the name ends
// up in the test's name.
struct DeletionCase {
  const char* name;
  MockReply reply;
  const char* result;  // empty: deleted
};

class DeletionTest : public AuthStateTest, public ::testing::WithParamInterface<DeletionCase> {};

TEST_P(DeletionTest, MapsTheReply) {
  // Signing in comes first, since without a session deleteAccount() returns before it sends a
  // request.
  signIn();
  const DeletionCase& c = GetParam();
  backend.script("DELETE", "/auth/me", c.reply);
  const auto result = run(auth->deleteAccount(QStringLiteral("secret-1")));
  // No value means deleted, and value_or() folds that into "". The status check below backs it up:
  // guest after success, still signed in after a failure.
  EXPECT_EQ(result.value_or(QString()).toStdString(), c.result);
  EXPECT_EQ(auth->status(), *c.result ? AuthStatus::signedIn : AuthStatus::guest);
  EXPECT_EQ(backend.requests().back().header("Content-Type"), "application/json");
}

// Known error codes get a text of their own, and two of them share "Wrong password.". Any other
// error text is passed through, as with "active subscription". The body "[]" is valid JSON but not
// an object, so it ends in the general text, and a late reply is reported as the server being
// unavailable.
INSTANTIATE_TEST_SUITE_P(
    Replies, DeletionTest,
    ::testing::Values(
        DeletionCase{"ok", {200, "{}"}, ""}, DeletionCase{"noContent", {204, ""}, ""},
        DeletionCase{"wrong", {403, R"({"error":"invalid_password"})"}, "Wrong password."},
        DeletionCase{
            "wrongCredentials", {403, R"({"error":"invalid_credentials"})"}, "Wrong password."},
        DeletionCase{"empty", {400, R"({"error":"password_required"})"}, "Enter a password."},
        DeletionCase{
            "serverText", {409, R"({"error":"active subscription"})"}, "active subscription"},
        DeletionCase{"noText", {500, "[]"}, "Could not delete the account. Try again later."},
        DeletionCase{"timeout",
                     {204, "", "application/json", std::chrono::seconds(3)},
                     "The server is unavailable right now. Try again later."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AuthStateTest, DeletionWithoutASessionAsksToSignInAgain) {
  EXPECT_EQ(run(auth->deleteAccount(QStringLiteral("pw"))),
            QStringLiteral("Please sign in again."));
  // The refusal is decided locally, so the backend must not have seen a request.
  EXPECT_TRUE(backend.requests().empty());
}

TEST_F(AuthStateTest, PasswordResetTexts) {
  EXPECT_EQ(run(auth->requestPasswordReset(QStringLiteral("a@b.c"))), std::nullopt);  // 202
  // The final argument limits the scripted reply to one use, so each call below meets the reply
  // set just before it. 202 and 200 both count as success, which is returned as nullopt.
  backend.script("POST", "/auth/forgot", {200, "{}"}, 1);
  EXPECT_EQ(run(auth->requestPasswordReset(QStringLiteral("a@b.c"))), std::nullopt);
  backend.script("POST", "/auth/forgot", {429, R"({"error":"too many"})"}, 1);
  EXPECT_EQ(run(auth->requestPasswordReset(QStringLiteral("a@b.c"))), QStringLiteral("too many"));
  backend.script("POST", "/auth/forgot", {500, ""}, 1);
  EXPECT_EQ(run(auth->requestPasswordReset(QStringLiteral("a@b.c"))),
            QStringLiteral("Could not send the email. Try again later."));
  AuthState offline(*tokens, offlineSettings());
  ::testing::internal::CaptureStderr();
  // The same missing network gives another text here than in registerWithEmail(), which speaks of
  // the computer having no internet.
  EXPECT_EQ(run(offline.requestPasswordReset(QStringLiteral("a@b.c"))),
            QStringLiteral("The server is unavailable right now. Try again later."));
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("[ZanviVPN] requestPasswordReset failed: "));
  EXPECT_FALSE(offline.loading());
}

TEST_F(AuthStateTest, RussianTexts) {
  L::init(QStringLiteral("ru"));
  backend.script("POST", "/auth/login", {500, ""});
  run(auth->loginWithEmail(QStringLiteral("a@b.c"), QStringLiteral("pw")));
  EXPECT_EQ(auth->errorText(), QStringLiteral("Не удалось выполнить запрос"));
  // The failed sign-in above left no session, so the deletion is refused with the sign-in text,
  // now in Russian.
  EXPECT_EQ(run(auth->deleteAccount(QStringLiteral("pw"))), QStringLiteral("Нужно войти заново."));
  // The language is global to the process. Left at Russian, it would break the English texts
  // expected by tests that run later.
  L::init(QStringLiteral("en"));
}

}  // namespace
}  // namespace zanvi::testing
