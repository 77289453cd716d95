// The sign-in, registration and password-reset pages and the Telegram wait sheet, driven the
// way a user drives them.

#include <QCoro/QCoroTask>

#include "account_ui_fixture.h"

namespace zanvi::uitest {
namespace {

using namespace std::chrono_literals;

// Walks the account pages as a guest would: `openLogin()` reaches the sign-in page from settings,
// then tests fill fields, click, and check the error text, the page shown and the session. Checks
// made on the page itself show their error at once, so they are read without waiting and paired
// with a request count of 0. Server answers are awaited. The Telegram tests also script the start
// and poll replies and move time forward by hand, since polling and code expiry depend on it.
class SignInScreens : public AccountUi {};

TEST_F(SignInScreens, RegistrationChecksTheFormBeforeAskingTheBackend) {
  boot(QStringLiteral("en"));
  openLogin();
  click(QStringLiteral("toRegisterLink"));
  ASSERT_TRUE(waitShown(QStringLiteral("route:/register")));
  EXPECT_EQ(find(QStringLiteral("route:/login")), nullptr) << "the pages replace each other";

  struct Case {
    const char* email;
    const char* password;
    const char* repeat;
    const char* error;
  };
  // The checks run in the order address, password present, length, match, and the first failure is
  // the one shown. "new@" with two empty passwords therefore reports the missing password,
  // "seven77" stops at 7 characters, and the last pair is long enough but differs in its final
  // character.
  const Case cases[] = {
      {"nobody", "longenough", "longenough", "Enter a valid email."},
      {"  ", "longenough", "longenough", "Enter a valid email."},
      {"new@", "", "", "Enter a password."},
      {"new@", "seven77", "seven77", "Password must be at least 8 characters."},
      {"new@", "eight888", "eight889", "Passwords do not match."},
  };
  for (const Case& c : cases) {
    type(QStringLiteral("registerEmail"), QString::fromUtf8(c.email));
    type(QStringLiteral("registerPassword"), QString::fromUtf8(c.password));
    type(QStringLiteral("registerRepeat"), QString::fromUtf8(c.repeat));
    click(QStringLiteral("registerButton"));
    EXPECT_EQ(text("authError"), QString::fromUtf8(c.error)) << c.email << " / " << c.password;
  }
  // All five refusals came from the form alone.
  EXPECT_EQ(backend.count("POST", "/auth/register"), 0);

  // "new@" holds the at sign, and eight characters are enough.
  type(QStringLiteral("registerEmail"), QStringLiteral(" new@ "));
  type(QStringLiteral("registerPassword"), QStringLiteral("eight888"));
  type(QStringLiteral("registerRepeat"), QStringLiteral("eight888"));
  click(QStringLiteral("registerButton"));
  ASSERT_TRUE(waitGone(QStringLiteral("route:/register"))) << "a new account closes the page";
  EXPECT_TRUE(root().auth().signedIn());
  // The address was typed with a space on either side, and both are trimmed before it is sent and
  // shown.
  EXPECT_EQ(root().auth().emailText(), QStringLiteral("new@"));
  const auto requests = backend.requests();
  const auto registration = std::find_if(requests.begin(), requests.end(),
                                         [](const auto& r) { return r.path == "/auth/register"; });
  // Fatal, because the iterator is dereferenced right below.
  ASSERT_NE(registration, requests.end());
  EXPECT_NE(registration->body.find(R"("email":"new@")"), std::string::npos);
  // The interface is in English here, yet the request is expected to carry "ru".
  EXPECT_NE(registration->body.find(R"("locale":"ru")"), std::string::npos);
}

TEST_F(SignInScreens, SignInShowsTheRefusalThenClosesOnSuccess) {
  boot(QStringLiteral("en"));
  openLogin();
  // An empty e-mail is not checked locally: the server's answer is what the user reads.
  click(QStringLiteral("signInButton"));
  ASSERT_TRUE(waitShown(QStringLiteral("authError")));
  EXPECT_EQ(text("authError"), QStringLiteral("invalid_credentials"));
  EXPECT_NE(find(QStringLiteral("route:/login")), nullptr);

  // The spaces are trimmed: the account row below must show the plain address.
  type(QStringLiteral("loginEmail"), QStringLiteral("  ann@example.com "));
  type(QStringLiteral("loginPassword"), QString::fromLatin1(kPassword));
  click(QStringLiteral("signInButton"));
  ASSERT_TRUE(waitGone(QStringLiteral("route:/login")));
  EXPECT_TRUE(root().auth().signedIn());
  // The plan may arrive later than the session, so it gets a wait of its own. "plus" is the plan
  // `SetUp` gave this user.
  ASSERT_TRUE(waitUntil([&] { return root().auth().planText() == "plus"; }));
  EXPECT_EQ(find(QStringLiteral("settingsAccountRow"))->property("title").toString(),
            QString::fromLatin1(kEmail));
  EXPECT_EQ(find(QStringLiteral("signInRow")), nullptr);
}

TEST_F(SignInScreens, AnOldSessionErrorIsClearedWhenThePageOpens) {
  boot(QStringLiteral("en"));
  QCoro::waitFor(root().auth().loginWithEmail(QStringLiteral("x@y"), QStringLiteral("bad")));
  // Makes sure there is an error to clear; without it the checks at the end would pass even if
  // opening the page cleared nothing.
  ASSERT_FALSE(root().auth().errorText().isEmpty());
  openLogin();
  settle();
  EXPECT_EQ(find(QStringLiteral("authError")), nullptr);
  EXPECT_TRUE(root().auth().errorText().isEmpty());
}

TEST_F(SignInScreens, DemoLinkContinuesAsAGuestAndClosesEveryPage) {
  boot(QStringLiteral("en"));
  openLogin();
  click(QStringLiteral("forgotLink"));
  ASSERT_TRUE(waitShown(QStringLiteral("route:/forgot-password")));
  click(QStringLiteral("backToSignInLink"));
  // The demo link belongs to the sign-in page, so the reset page must have closed before it is
  // clicked.
  ASSERT_TRUE(waitGone(QStringLiteral("route:/forgot-password")));
  click(QStringLiteral("demoLink"));
  ASSERT_TRUE(waitGone(QStringLiteral("route:/login")));
  EXPECT_EQ(root().auth().status(), AuthStatus::guest);
  EXPECT_NE(find(QStringLiteral("mainShell")), nullptr);
}

TEST_F(SignInScreens, PasswordResetChecksTheAddressThenShowsOnlyTheSentNote) {
  boot(QStringLiteral("en"));
  openLogin();
  click(QStringLiteral("forgotLink"));
  ASSERT_TRUE(waitShown(QStringLiteral("route:/forgot-password")));

  // There is no at sign, so the page refuses the address by itself and no request goes out.
  type(QStringLiteral("resetEmail"), QStringLiteral("annexample.com"));
  click(QStringLiteral("sendLinkButton"));
  EXPECT_EQ(text("resetError"), QStringLiteral("Enter a valid email"));
  EXPECT_EQ(backend.count("POST", "/auth/forgot"), 0);

  type(QStringLiteral("resetEmail"), QStringLiteral("  ann@example.com  "));
  click(QStringLiteral("sendLinkButton"));
  ASSERT_TRUE(waitShown(QStringLiteral("resetSentText")));
  EXPECT_EQ(text("resetSentText"),
            QStringLiteral("If an account for ann@example.com exists, we have sent it an email "
                           "with a reset link. The link is valid for one hour."));
  EXPECT_EQ(find(QStringLiteral("resetError")), nullptr);
  EXPECT_EQ(find(QStringLiteral("resetEmail")), nullptr) << "the form is gone for good";
  EXPECT_EQ(find(QStringLiteral("sendLinkButton")), nullptr);
  // One request in total: the refused address above added none.
  EXPECT_EQ(backend.count("POST", "/auth/forgot"), 1);
}

TEST_F(SignInScreens, PasswordResetShowsTheServersRefusal) {
  boot(QStringLiteral("en"));
  backend.script("POST", "/auth/forgot", {429, R"({"error":"too many requests"})"}, 1);
  openLogin();
  click(QStringLiteral("forgotLink"));
  ASSERT_TRUE(waitShown(QStringLiteral("resetEmail")));
  type(QStringLiteral("resetEmail"), QStringLiteral("ann@example.com"));
  click(QStringLiteral("sendLinkButton"));
  ASSERT_TRUE(waitShown(QStringLiteral("resetError")));
  // The `error` string of the reply is shown word for word.
  EXPECT_EQ(text("resetError"), QStringLiteral("too many requests"));
  EXPECT_NE(find(QStringLiteral("sendLinkButton")), nullptr) << "not sent: the user may retry";
}

class TelegramSheet : public AccountUi {
 protected:
  // The bot's address as the backend hands it out; only https ones are opened.
  void startTelegram(const std::string& url = "https://t.me/zanvi_login_bot?start=TG-4711") {
    // The reply is scripted before the app boots, so it is ready when the button is clicked. `url`
    // is pasted into the JSON unescaped, so it must not hold quotes or backslashes.
    backend.script(
        "POST", "/auth/telegram/login/start",
        {200, R"({"code":"TG-4711","url":")" + url + R"(","botUsername":"zanvi_login_bot"})"});
    boot(QStringLiteral("en"));
    openLogin();
    click(QStringLiteral("telegramButton"));
    ASSERT_TRUE(waitShown(QStringLiteral("telegramSheet")));
  }
};

// An address from the backend that is not https never leaves the app, the reopen button's
// neither.
TEST_F(TelegramSheet, AnAddressThatIsNotHttpsIsNeverOpened) {
  for (const std::string url :
       {"http://t.me/zanvi_login_bot?start=TG-4711", "file:///etc/passwd", "javascript:alert(1)"}) {
    SCOPED_TRACE(url);
    // Each pass starts the app anew, so links recorded by an earlier pass must not count against
    // this address.
    opened.clear();
    startTelegram(url);
    click(QStringLiteral("telegramReopen"));
    // The message after `<<` is evaluated only when the check fails, which is when `opened[0]`
    // exists.
    EXPECT_TRUE(opened.empty()) << opened[0].toString().toStdString();
    // The next pass boots again through `startTelegram()`, so this root is shut down first.
    root().dispose();
  }
}

TEST_F(TelegramSheet, OpensTheBotAndClosesEverythingOnceConfirmed) {
  startTelegram();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].toString().toStdString(), "https://t.me/zanvi_login_bot?start=TG-4711");
  EXPECT_EQ(text("telegramInstructions"),
            QStringLiteral("We opened the @zanvi_login_bot bot. Tap “Start” or “Sign in” there — "
                           "this sheet closes by itself."));
  EXPECT_EQ(text("telegramWaiting"), QStringLiteral("WAITING FOR CONFIRMATION · CODE TG-4711"));

  click(QStringLiteral("telegramReopen"));
  // The button opens the bot a second time while the sheet stays up and keeps waiting.
  EXPECT_EQ(opened.size(), 2u);

  advance(3000ms);
  // The first poll has to be answered before the confirmation is scripted below; otherwise the
  // pending state would go untested.
  ASSERT_TRUE(waitUntil([&] { return backend.count("POST", "/auth/telegram/login/poll") == 1; }));
  EXPECT_NE(find(QStringLiteral("telegramSheet")), nullptr) << "pending keeps waiting";

  // The tokens are issued by the mock for the known user, not made up, so the session that results
  // is one it can recognise.
  const auto [access, refresh] = backend.issueTokens(kEmail);
  backend.script(
      "POST", "/auth/telegram/login/poll",
      {200, R"({"status":"confirmed","accessToken":")" + access + R"(","refreshToken":")" +
                refresh + R"(","user":{"email":"ann@example.com"}})"});
  // A pending poll still on its way makes a tick skip; the next one brings the confirmation.
  for (int tick = 0; tick < 5 && find(QStringLiteral("telegramSheet")) != nullptr; ++tick) {
    // Each round moves the app 3 s ahead but waits at most 300 ms of real time for the reply.
    // After five rounds the loop just ends, and the assertion below decides.
    advance(3000ms);
    (void)QTest::qWaitFor([&] { return find(QStringLiteral("telegramSheet")) == nullptr; }, 300);
  }
  ASSERT_TRUE(waitGone(QStringLiteral("telegramSheet")));
  ASSERT_TRUE(waitGone(QStringLiteral("route:/login")));
  EXPECT_TRUE(root().auth().signedIn());
  EXPECT_EQ(root().auth().emailText(), QString::fromLatin1(kEmail));
}

TEST_F(TelegramSheet, AnExpiredCodeStopsPollingAndCancelKeepsThePage) {
  startTelegram();
  // 300 s in steps of 3 s make 100 ticks, which brings the app to the code's expiry. The loop
  // below can add up to 30 s more.
  advance(std::chrono::seconds(300), 3000ms);
  // A poll still on its way makes a tick skip; the next one past the expiry notices it.
  for (int tick = 0; tick < 10 && find(QStringLiteral("telegramError")) == nullptr; ++tick) {
    advance(3000ms);
    (void)QTest::qWaitFor([&] { return find(QStringLiteral("telegramError")) != nullptr; }, 300);
  }
  ASSERT_NE(find(QStringLiteral("telegramError")), nullptr);
  EXPECT_EQ(text("telegramError"), QStringLiteral("The code expired — try again"));
  EXPECT_EQ(find(QStringLiteral("telegramWaiting")), nullptr);
  settle();
  // Read only after settling, so that the number is stable. The 9 s that follow would hold three
  // more polls if polling went on.
  const int polls = backend.count("POST", "/auth/telegram/login/poll");
  advance(9000ms, 3000ms);
  settle();
  EXPECT_EQ(backend.count("POST", "/auth/telegram/login/poll"), polls) << "no polls after expiry";

  click(QStringLiteral("telegramCancel"));
  ASSERT_TRUE(waitGone(QStringLiteral("telegramSheet")));
  // Cancelling closes the sheet alone and leaves the user on the sign-in page as a guest.
  EXPECT_NE(find(QStringLiteral("route:/login")), nullptr);
  EXPECT_FALSE(root().auth().signedIn());
}

TEST_F(TelegramSheet, AnUnavailableStartSaysSoAndOpensNothing) {
  // `startTelegram()` can't be used here: it scripts a successful start and asserts that the sheet
  // appears.
  backend.script("POST", "/auth/telegram/login/start", {503, R"({"error":"down"})"});
  boot(QStringLiteral("en"));
  openLogin();
  click(QStringLiteral("telegramButton"));
  ASSERT_TRUE(waitShown(QStringLiteral("snack")));
  EXPECT_EQ(text("snackText"), QStringLiteral("Telegram sign-in is unavailable right now"));
  EXPECT_EQ(find(QStringLiteral("telegramSheet")), nullptr);
  EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace zanvi::uitest
