// The subscription tab's logic without a window: prices and texts of the cards by period and
// account, the day count's range, and the purchase's outcomes.

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/core/api/api_errors.h"
#include "app/features/plans/subscription_presenter.h"
#include "unit/app/support/connection_rig.h"

namespace zanvi {
namespace {

using testing::Gate;
using testing::RecordingHaptics;
using testing::RecordingSound;
using testing::ScriptedUi;
using testing::TestView;

// Drives a SubscriptionPresenter with no window: its ports are lambdas over the fixture's fields,
// so a test sets the account, clock or plan by assignment and the next call to the presenter sees
// it. Input goes in through selectPeriod, setDays, stepDays and press; results are read back from
// cards() and periods(), and from what the fakes recorded: invoice calls, opened links, snacks and
// routes. An invoice request waits on a gate, which lets a test look at the state in the middle of
// a purchase before it opens the gate with a result. The failure cases build their own presenter,
// whose invoice port throws.
struct InvoiceCall {
  std::optional<int> days;
  QString period;
  QString plan;
};

class SubscriptionLogic : public ::testing::Test {
 protected:
  // Member order matters here: prefs takes its file from dir, and fx takes prefs, sound and
  // haptics, so those are declared before it. Setting the language again for each test undoes a
  // switch to Russian made by an earlier one.
  SubscriptionLogic() : prefs(dir.path() + "/prefs.ini"), fx(prefs, sound, haptics) {
    L::init(QStringLiteral("en"));
    prefs.init();
    SubscriptionPresenter::Ports ports;
    // The port captures this and reads the field when it is called, so a test can change signedIn,
    // plan, expiry or now after the presenter is built.
    ports.signedIn = [this] { return signedIn; };
    ports.plan = [this] { return plan; };
    ports.planExpiresAt = [this] { return expiry; };
    ports.now = [this] { return now; };
    ports.createInvoice = [this](std::optional<int> days, QString period,
                                 QString id) -> QCoro::Task<InvoiceResult> {
      // Recorded before the wait, so a test can check the arguments while the invoice is still
      // pending.
      calls.push_back({days, period, id});
      // Suspends until the test calls invoice.open, which keeps the purchase in its busy state for
      // as long as the test needs.
      co_return co_await invoice;
    };
    ports.openUrl = [this](const QUrl& url) { opened.push_back(url); };
    ports.viewContext = [this](QObject*) { return view; };
    ports.refundPolicyUrl = QUrl("https://zanvi.example/refund-policy.html");
    presenter = std::make_unique<SubscriptionPresenter>(SubscriptionPresenter::Deps{fx, ui},
                                                        std::move(ports), QList<QObject*>{});
  }

  // Asks the presenter for the cards anew on each call, so the result reflects the latest period,
  // language and account. An unknown id fails the test but still returns an empty card, and the
  // checks that follow run on it.
  PlanCard card(const QString& id) const {
    for (const PlanCard& card : presenter->cards()) {
      if (card.id == id) {
        return card;
      }
    }
    ADD_FAILURE() << "no card " << id.toStdString();
    return {};
  }

  QTemporaryDir dir;
  AppPrefs prefs;
  RecordingSound sound;
  RecordingHaptics haptics;
  AppFx fx;
  ScriptedUi ui;
  std::shared_ptr<TestView> view = std::make_shared<TestView>();
  bool signedIn = true;
  QString plan;
  std::optional<QDateTime> expiry;
  // A fixed clock: expiries are set relative to it, so the days left don't depend on when the test
  // runs.
  QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
  Gate<InvoiceResult> invoice;
  std::vector<InvoiceCall> calls;
  std::vector<QUrl> opened;
  // Declared last and so destroyed first, while the fields its ports point into still exist.
  std::unique_ptr<SubscriptionPresenter> presenter;
};

// The large price is per month except for the days period, where it is the total. Plus for two
// years is $57.99 / 24 = 2.416, shown as $2.42; a Premium quarter is $20.99 / 3 = 6.997, shown as
// $7.00; 22 days of Plus are 22 × $0.39 = $8.58.
TEST_F(SubscriptionLogic, PricesAndSublinesFollowThePeriod) {
  const struct {
    PlanPeriod period;
    int days;
    const char* language;
    const char* plusPrice;
    const char* plusSubline;
    // Premium has its own total and is divided on its own: $71.88 / 12 = $5.99 for the year.
    const char* premiumPrice;
    const char* premiumSubline;
  } cases[] = {
      {PlanPeriod::year, 7, "en", "$2.99", "/MO · $35.88 PER YEAR", "$5.99",
       "/MO · $71.88 PER YEAR"},
      {PlanPeriod::month, 7, "en", "$3.99", "/MO · MONTHLY, NO DISCOUNT", "$7.99",
       "/MO · MONTHLY, NO DISCOUNT"},
      {PlanPeriod::year2, 7, "en", "$2.42", "/MO · $57.99 FOR 2 YEARS", "$4.79",
       "/MO · $114.99 FOR 2 YEARS"},
      {PlanPeriod::days, 7, "en", "$2.73", "FOR 7 DAYS · $0.39 PER DAY", "$5.53",
       "FOR 7 DAYS · $0.79 PER DAY"},
      {PlanPeriod::days, 22, "ru", "$8.58", "ЗА 22 ДНЯ · $0.39 В ДЕНЬ", "$17.38",
       "ЗА 22 ДНЯ · $0.79 В ДЕНЬ"},
      {PlanPeriod::quarter, 7, "ru", "$3.33", "/МЕС · $9.99 ЗА 3 МЕСЯЦА", "$7.00",
       "/МЕС · $20.99 ЗА 3 МЕСЯЦА"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plusSubline);
    // One presenter serves every row, so this also shows that the card texts follow a language
    // change made after it was built.
    L::init(QString::fromLatin1(c.language));
    presenter->selectPeriod(static_cast<int>(c.period));
    // Set for every row, but only the days rows expect the count in their texts.
    presenter->setDays(c.days);
    EXPECT_EQ(card("plus").price, QString::fromUtf8(c.plusPrice));
    EXPECT_EQ(card("plus").subline, QString::fromUtf8(c.plusSubline));
    EXPECT_EQ(card("premium").price, QString::fromUtf8(c.premiumPrice));
    EXPECT_EQ(card("premium").subline, QString::fromUtf8(c.premiumSubline));
    EXPECT_EQ(card("free").price, "$0");
  }
  // The last row left the language at Russian, and the text below is English.
  L::init(QStringLiteral("en"));
  EXPECT_EQ(card("free").subline, "FOREVER · NO CARD NEEDED");
}

TEST_F(SubscriptionLogic, OnlyLongerPeriodsShowADiscountAndTheYearStartsSelected) {
  // The percentages fit the monthly prices of Plus against its $3.99 month: $2.99 gives 25% and
  // $2.42 gives 39%. Premium's two-year price, $4.79 against $7.99, would round to 40%. The sign
  // is the typographic minus, not an ASCII hyphen.
  const QString expected[] = {"", "", "−17%", "−21%", "−25%", "−39%"};
  const QVariantList chips = presenter->periods();
  // Fatal on a mismatch, because the loop indexes six chips.
  ASSERT_EQ(chips.size(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(chips[i].value<PeriodChip>().discount, expected[i]) << i;
    EXPECT_EQ(chips[i].value<PeriodChip>().selected, i == 4) << i;
  }
  EXPECT_EQ(chips[0].value<PeriodChip>().label, "By days");
  EXPECT_FALSE(presenter->byDays());
}

// An own plan moves the "yours" tag and the own frame to its card. Plus keeps the popular tag and
// featured frame only while it isn't the user's plan, and the free card stops being actionable
// once the user is signed in.
TEST_F(SubscriptionLogic, ButtonsTagsAndFramesFollowTheAccount) {
  struct Card {
    PlanButton button;
    const char* label;
    bool actionable;
    PlanTag tag;
    PlanFrame frame;
  };
  using B = PlanButton;
  using T = PlanTag;
  using F = PlanFrame;
  const struct {
    const char* name;
    bool signedIn;
    const char* plan;
    // Milliseconds from the fixed clock, negative for an expiry already past; nullopt means no
    // expiry is known, and the label then leaves out the days left.
    std::optional<qint64> expiresInMs;
    Card free, plus, premium;
  } cases[] = {
      {"guest",
       false,
       "",
       std::nullopt,
       {B::Start, "Start for free", true, T::None, F::Plain},
       {B::Purchase, "Get Plus", true, T::Popular, F::Featured},
       {B::Purchase, "Get Premium", true, T::None, F::Plain}},
      {"signed in without a plan",
       true,
       "",
       std::nullopt,
       {B::Outline, "Current plan", false, T::Yours, F::Own},
       {B::Purchase, "Get Plus", true, T::Popular, F::Featured},
       {B::Purchase, "Get Premium", true, T::None, F::Plain}},
      {"plus, two and a half days left",
       true,
       "plus",
       60 * 3600 * 1000LL,
       {B::Outline, "Basic plan", false, T::None, F::Plain},
       {B::Purchase, "Extend Plus · 3 days left", true, T::Yours, F::Own},
       {B::Purchase, "Get Premium", true, T::None, F::Plain}},
      {"premium, expired",
       true,
       "Premium",
       -3600 * 1000LL,
       {B::Outline, "Basic plan", false, T::None, F::Plain},
       {B::Purchase, "Get Plus", true, T::Popular, F::Featured},
       {B::Purchase, "Extend Premium · 0 days left", true, T::Yours, F::Own}},
      {"plus without an expiry",
       true,
       "plus",
       std::nullopt,
       {B::Outline, "Basic plan", false, T::None, F::Plain},
       {B::Purchase, "Extend Plus", true, T::Yours, F::Own},
       {B::Purchase, "Get Premium", true, T::None, F::Plain}},
  };
  // Days left round up and stop at zero: 60 hours are 2.5 days and show as 3, while an hour past
  // the expiry shows 0 and still offers to extend. The "Premium" row also shows that the plan's
  // name matches the card id whatever its case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    signedIn = c.signedIn;
    plan = QString::fromLatin1(c.plan);
    expiry = c.expiresInMs ? std::optional<QDateTime>(now.addMSecs(*c.expiresInMs)) : std::nullopt;
    const std::pair<const char*, const Card*> expected[] = {
        {"free", &c.free}, {"plus", &c.plus}, {"premium", &c.premium}};
    for (const auto& [id, want] : expected) {
      // Nested inside the case's trace, so a failure names both the account and the card.
      SCOPED_TRACE(id);
      const PlanCard got = card(id);
      EXPECT_EQ(got.button, want->button);
      EXPECT_EQ(got.buttonLabel, QString::fromUtf8(want->label));
      EXPECT_EQ(got.actionable, want->actionable);
      EXPECT_EQ(got.tag, want->tag);
      EXPECT_EQ(got.frame, want->frame);
    }
  }
}

TEST_F(SubscriptionLogic, TheDayCountStaysBetweenSevenAndTwentyNine) {
  EXPECT_EQ(presenter->days(), 7);
  EXPECT_FALSE(presenter->canFewerDays());
  // A step below the minimum leaves the count at 7 instead of wrapping or going lower.
  presenter->stepDays(-1);
  EXPECT_EQ(presenter->days(), 7);
  presenter->setDays(28);
  EXPECT_TRUE(presenter->canMoreDays());
  presenter->stepDays(1);
  EXPECT_EQ(presenter->days(), 29);
  EXPECT_FALSE(presenter->canMoreDays());
  EXPECT_TRUE(presenter->canFewerDays());
  // Direct values are clamped to the nearer end too: 400 becomes 29 and -3 becomes 7.
  presenter->setDays(400);
  EXPECT_EQ(presenter->days(), 29);
  presenter->setDays(-3);
  EXPECT_EQ(presenter->days(), 7);
}

TEST_F(SubscriptionLogic, TheInvoiceCarriesTheDaysOnlyForTheDaysPeriod) {
  presenter->selectPeriod(static_cast<int>(PlanPeriod::days));
  presenter->setDays(9);
  // Returns with the purchase still waiting at the gate, so the checks below see it in progress.
  presenter->press("plus", nullptr);
  EXPECT_EQ(presenter->buying(), "plus");
  EXPECT_TRUE(card("plus").busy);
  EXPECT_FALSE(card("premium").busy);
  presenter->press("plus", nullptr);  // ignored while it is being bought
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].days, 9);
  EXPECT_EQ(calls[0].period, "days");
  EXPECT_EQ(calls[0].plan, "plus");

  // Resumes the waiting purchase, which finishes before this call returns; the checks below need
  // no event loop. The amount 3.5 is shown with two decimals, as $3.50.
  invoice.open(InvoiceResult{"https://pay.example/inv-7", 3.5});
  EXPECT_EQ(presenter->buying(), "");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl("https://pay.example/inv-7"));
  ASSERT_EQ(ui.snacks.size(), 1u);
  EXPECT_EQ(ui.snacks[0].text, "Invoice for $3.50 created — pay in the browser");

  presenter->selectPeriod(static_cast<int>(PlanPeriod::year));
  presenter->press("premium", nullptr);
  ASSERT_EQ(calls.size(), 2u);
  // The picker was set to 9 earlier, yet a year's invoice carries no day count.
  EXPECT_EQ(calls[1].days, std::nullopt);
  EXPECT_EQ(calls[1].period, "year");
  EXPECT_EQ(calls[1].plan, "premium");
}

TEST_F(SubscriptionLogic, FailuresAskForSignInOrShowTheReason) {
  // A backend that refuses: sign in again, or the failure in the user's words.
  struct Case {
    const char* name;
    std::function<void()> fail;
    // Both lists are compared whole, so an empty one checks that nothing of that kind was shown.
    std::vector<QString> routes;
    std::vector<QString> snacks;
  };
  const Case cases[] = {
      {"sign-in required", [] { throw AuthRequiredException(); }, {"/login"}, {}},
      {"refused",
       [] { throw BackendFailure("user_blocked"); },
       {},
       {"Account is blocked. Contact support."}},
      {"offline",
       [] {
         throw NetworkFailure(NetworkFailureKind::refused, QStringLiteral("Connection refused"),
                              QStringLiteral("api.test"));
       },
       {},
       {"No connection to the Zanvi VPN server. Check your internet."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fake UI is shared by all cases, so what the previous one recorded is cleared first.
    ui.routes.clear();
    ui.snacks.clear();
    SubscriptionPresenter::Ports ports;
    ports.signedIn = [] { return true; };
    ports.createInvoice = [&c](std::optional<int>, QString, QString) -> QCoro::Task<InvoiceResult> {
      // Thrown inside the coroutine, so the exception travels in the task and reaches the
      // presenter when it awaits the result.
      c.fail();
      // Not reached in these cases, but the co_return is what makes this lambda a coroutine.
      co_return InvoiceResult{};
    };
    ports.openUrl = [this](const QUrl& url) { opened.push_back(url); };
    ports.viewContext = [this](QObject*) { return view; };
    SubscriptionPresenter failing(SubscriptionPresenter::Deps{fx, ui}, std::move(ports), {});
    failing.press("plus", nullptr);
    // A failed purchase must release the busy state, or the button would stay blocked.
    EXPECT_EQ(failing.buying(), "");
    EXPECT_EQ(ui.routes, c.routes);
    std::vector<QString> snacks;
    for (const SnackSpec& snack : ui.snacks) {
      snacks.push_back(snack.text);
    }
    EXPECT_EQ(snacks, c.snacks);
  }
  EXPECT_TRUE(opened.empty());
}

TEST_F(SubscriptionLogic, AGuestIsSentToSignInOrRegistration) {
  signedIn = false;
  presenter->press("premium", nullptr);
  EXPECT_TRUE(calls.empty());
  ASSERT_EQ(ui.snacks.size(), 1u);
  EXPECT_EQ(ui.snacks[0].text, "Sign in to get Premium");
  presenter->press("free", nullptr);
  // The paid plan led to /login and the free one to /register, in the order pressed.
  EXPECT_EQ(ui.routes, (std::vector<QString>{"/login", "/register"}));

  signedIn = true;
  presenter->press("free", nullptr);  // the current plan's button does nothing
  EXPECT_EQ(ui.routes.size(), 2u);
  presenter->openRefundPolicy();
  EXPECT_EQ(opened, std::vector<QUrl>{QUrl("https://zanvi.example/refund-policy.html")});
}

}  // namespace
}  // namespace zanvi
