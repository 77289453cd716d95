/*
 * Tests Telegram sign-in at two levels: the service that sends the start and poll requests, and
 * the poller that repeats polls for one code and hands a confirmed session to AuthState. Poll
 * ticks fire when a test advances the manual clock, but the HTTP replies take real time, so a tick
 * is normally followed by a wait for its poll. The poller begins with open() and ends as
 * confirmed, rejected, expired or closed, after which it sends no more requests.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/core/api/telegram_login_service.h"
#include "app/core/clock.h"
#include "app/features/auth/telegram_login_poller.h"
#include "unit/app/support/account_fixture.h"

namespace zanvi::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using ::testing::HasSubstr;

class TelegramTest : public AccountFixture {
 protected:
  void SetUp() override {
    AccountFixture::SetUp();
    // A limit no reply of the test backend comes near, however loaded the machine.
    service = std::make_unique<TelegramLoginService>(settings, milliseconds(10000),
                                                     [this] { return clock.now(); });
  }

  // The start data is made by hand with 60 seconds to live. No start request is sent, and nothing
  // needs to be scripted for one.
  std::unique_ptr<TelegramLoginPoller> poller(const QString& bot = QStringLiteral("zanvi_bot")) {
    TelegramLoginStart start{QStringLiteral("TG-1"), QStringLiteral("https://t.me/x"), bot,
                             clock.now().addSecs(60)};
    return std::make_unique<TelegramLoginPoller>(*service, *auth, start, clock);
  }

  // Moves the clock one tick on and lets that tick's poll finish.
  void tickAndWait(TelegramLoginPoller& p) {
    clock.advance(TelegramLoginPoller::kTick);
    waitIdle(p);
  }
  void waitIdle(TelegramLoginPoller& p) {
    // An ASSERT in a helper leaves just the helper. After a timeout the test itself goes on and
    // fails at its own checks.
    ASSERT_TRUE(waitUntil([&] { return !p.pollInFlight(); }));
    settle(milliseconds(20));  // what the finished poll queued (the session's store write)
  }

  // Declared before service, so it is destroyed after it: the service's time callback reads this
  // clock.
  ManualClock clock;
  std::unique_ptr<TelegramLoginService> service;
};

TEST_F(TelegramTest, StartReadsTheCodeAndDefaultsTheExpiry) {
  const TelegramLoginStart start = run(service->start());
  EXPECT_EQ(start.code, QStringLiteral("TG-4711"));
  EXPECT_EQ(start.botUsername, QStringLiteral("zanvi_login_bot"));
  // The default reply leads to an expiry of 300 seconds from now. The dated reply further down
  // replaces that with its own time.
  EXPECT_EQ(start.expiresAt, clock.now().addSecs(300));
  const auto request = backend.requests().back();
  // The start request is a POST with neither a body nor a content type.
  EXPECT_EQ(request.body, "");
  EXPECT_EQ(request.header("Content-Type"), "");

  backend.script("POST", "/auth/telegram/login/start",
                 {200, R"({"code":"c","url":"u","expiresAt":"2030-01-01T00:00:00Z"})"}, 1);
  const TelegramLoginStart dated = run(service->start());
  EXPECT_EQ(dated.expiresAt, QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC));
  // A missing bot name is tolerated and becomes an empty string, whereas a missing "url" makes
  // start() throw, as the next test shows.
  EXPECT_EQ(dated.botUsername, QString());
}

TEST_F(TelegramTest, RefusedAndMalformedReplies) {
  // A reply that is not JSON is reported as such even with a 502, so for polls parsing comes
  // before the status. With readable JSON and an error status, the "error" text is used if
  // present, otherwise a fixed name for the request: "[1]" is valid JSON but has no such text.
  const std::vector<std::tuple<const char*, MockReply, const char*>> cases = {
      {"/auth/telegram/login/start", {503, R"({"error":"bot is down"})"}, "Exception: bot is down"},
      {"/auth/telegram/login/start", {503, "[1]"}, "Exception: telegram_login_unavailable"},
      {"/auth/telegram/login/start", {200, R"({"code":"c"})"}, "type error: \"url\" is missing"},
      {"/auth/telegram/login/start", {200, "<html>"}, "the reply is not JSON"},
      {"/auth/telegram/login/poll", {500, "{}"}, "Exception: telegram_login_failed"},
      {"/auth/telegram/login/poll", {502, "bad gateway"}, "the reply is not JSON"},
  };
  for (const auto& [path, reply, expected] : cases) {
    backend.script("POST", path, reply, 1);
    // Stays empty if nothing is thrown, so a missing exception fails the comparison below instead
    // of passing unnoticed.
    std::string thrown;
    try {
      if (std::string(path).ends_with("start")) {
        run(service->start());
      } else {
        run(service->poll(QStringLiteral("c")));
      }
    } catch (const std::exception& error) {
      thrown = error.what();
    }
    EXPECT_EQ(thrown, expected) << path << " " << reply.body;
  }
}

TEST_F(TelegramTest, PollReadsStatusAndTokens) {
  const TelegramLoginResult pending = run(service->poll(QStringLiteral("TG-1")));
  EXPECT_EQ(pending.status, QStringLiteral("pending"));
  EXPECT_FALSE(pending.confirmed());
  EXPECT_EQ(backend.requests().back().body, R"({"code":"TG-1"})");

  backend.script("POST", "/auth/telegram/login/poll",
                 {200, R"({"status":"confirmed","accessToken":"a"})"}, 1);
  // The word "confirmed" alone is not enough. Without a refresh token the result does not count as
  // confirmed.
  EXPECT_FALSE(run(service->poll(QStringLiteral("TG-1"))).confirmed());
}

TEST_F(TelegramTest, ConfirmationAppliesTheSessionAndClosesTheSheet) {
  auto p = poller();
  // Attached before open(), so a signal sent at any time during polling would be counted. Exactly
  // one is expected.
  SignalCounter confirmed(p.get(), &TelegramLoginPoller::confirmed);
  p->open();
  // The first tick meets the backend's own "pending" reply and leaves the poller waiting. The
  // confirmation is scripted after that, for the second tick.
  tickAndWait(*p);
  EXPECT_EQ(backend.count("POST", "/auth/telegram/login/poll"), 1);
  EXPECT_EQ(p->state(), TelegramLoginPoller::State::waiting);

  backend.script("POST", "/auth/telegram/login/poll",
                 {200, R"({"status":"confirmed","accessToken":"ta","refreshToken":"tr",
                          "user":{"email":"tg@example.com"}})"});
  tickAndWait(*p);
  EXPECT_EQ(p->state(), TelegramLoginPoller::State::confirmed);
  EXPECT_EQ(confirmed.count(), 1);
  EXPECT_EQ(auth->status(), AuthStatus::signedIn);
  EXPECT_EQ(auth->accessToken(), QStringLiteral("ta"));
  EXPECT_EQ(auth->email(), QStringLiteral("tg@example.com"));
  EXPECT_EQ(stored(TokenStorage::kRefreshKey), QStringLiteral("tr"));
  EXPECT_FALSE(p->polling());
}

TEST_F(TelegramTest, ConfirmedWithoutRefreshTokenStopsWithTheStatus) {
  backend.script("POST", "/auth/telegram/login/poll",
                 {200, R"({"status":"confirmed","accessToken":"ta"})"});
  auto p = poller();
  p->open();
  tickAndWait(*p);
  // A status other than pending without a usable session ends the polling, since asking again
  // would not help. The text quotes the status received.
  EXPECT_EQ(p->state(), TelegramLoginPoller::State::rejected);
  EXPECT_EQ(p->errorText(), QStringLiteral("Sign-in not confirmed (confirmed)"));
  EXPECT_FALSE(p->polling());
  EXPECT_EQ(auth->status(), AuthStatus::signedOut);
}

TEST_F(TelegramTest, NeverConfirmedExpires) {
  auto p = poller();
  p->open();
  backend.script("POST", "/auth/telegram/login/poll", {503, "{}"}, 2);  // failures are retried
  // Ticks are 3 seconds apart, so the 20th falls exactly on the 60 second expiry and still polls.
  // The 21st, at 63 seconds, ends in expired without a request. That makes 20 polls, the two
  // failed ones included.
  for (int i = 0; i < 21; ++i) {  // the 21st tick is the first after the expiry
    tickAndWait(*p);
  }
  EXPECT_EQ(p->state(), TelegramLoginPoller::State::expired);
  EXPECT_EQ(p->errorText(), QStringLiteral("The code expired — try again"));
  EXPECT_EQ(backend.count("POST", "/auth/telegram/login/poll"), 20);  // 60 s of 3 s ticks
  EXPECT_FALSE(p->polling());
}

TEST_F(TelegramTest, OnePollInFlightAndClosingStops) {
  // The reply takes 250 ms of real time, which keeps the first poll open while the clock moves on
  // to the second tick.
  backend.script("POST", "/auth/telegram/login/poll",
                 {200, R"({"status":"pending"})", "application/json", milliseconds(250)});
  auto p = poller();
  p->open();
  clock.advance(TelegramLoginPoller::kTick);
  clock.advance(TelegramLoginPoller::kTick);  // the first poll is still out: skipped
  // Longer than the delayed reply, so the first poll is finished and a wrongly queued second one
  // would have shown up in the count.
  settle(milliseconds(400));
  EXPECT_EQ(backend.count("POST", "/auth/telegram/login/poll"), 1);

  p->close();
  // Ten ticks' worth of time passes after closing, and the count must still be one.
  clock.advance(seconds(30));
  settle(milliseconds(50));
  EXPECT_EQ(backend.count("POST", "/auth/telegram/login/poll"), 1);
  EXPECT_EQ(p->state(), TelegramLoginPoller::State::closed);
}

TEST_F(TelegramTest, SheetTexts) {
  auto named = poller();
  EXPECT_EQ(named->instructions(),
            QStringLiteral("We opened the @zanvi_bot bot. Tap “Start” or “Sign in” there — this "
                           "sheet closes by itself."));
  EXPECT_EQ(named->waitingLine(), QStringLiteral("WAITING FOR CONFIRMATION · CODE TG-1"));
  L::init(QStringLiteral("ru"));
  // Built after the switch to Russian and without a bot name, so the text speaks of the Telegram
  // bot in general instead of "@" and a name.
  auto unnamed = poller(QString());
  EXPECT_EQ(unnamed->instructions(),
            QStringLiteral("Мы открыли бота Telegram. Нажмите в нём «Start» или «Войти» — и это "
                           "окно закроется само."));
  // Puts the global language back for the tests that follow.
  L::init(QStringLiteral("en"));
}

}  // namespace
}  // namespace zanvi::testing
