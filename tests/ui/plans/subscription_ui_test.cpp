// The subscription tab in the real window over the mock backend: a guest's purchase, a signed-in
// purchase with its invoice opened, the day picker's limits and the two card layouts.

#include <QDesktopServices>
#include <QTest>

#include <QCoro/QCoroTask>

#include "app/features/auth/auth_state.h"
#include "app/features/shell/nav_state.h"
#include "fixtures/mock-backend/mock_backend.h"
#include "plans_ui_support.h"
#include "ui/ui_fixture.h"

namespace zanvi::uitest {
namespace {

using namespace std::chrono_literals;

// Runs the subscription tab in the app's real window against a mock backend, with a QML object
// taking the place of the browser. Each test may script backend replies first, then calls
// bootWithBrowser, which boots the app, redirects web links to the recorder, signs in if asked and
// opens the plans tab. From there tests click items by name and read texts and properties back
// from the QML tree. Requests are checked on the backend's side and opened links on the
// recorder's.
class SubscriptionUi : public UiFixture {
 protected:
  // Done in the constructor so that the address is in place before any test boots the app.
  SubscriptionUi() { backendBaseUrl = backend.baseUrl(); }
  // URL handlers are global to the process and point at browser, which is destroyed right after
  // this body; they have to be removed first.
  ~SubscriptionUi() override {
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
  }

  // The browser's stand-in, so no test opens a real one.
  void bootWithBrowser(bool signedIn) {
    boot("en");
    resize(1280, 1000);  // every card's button in view, wide
    // Needs the booted app, because the recorder is made in its QML engine.
    browser = makeUrlRecorder(*root().engine());
    ASSERT_NE(browser, nullptr);
    QDesktopServices::setUrlHandler("http", browser.get(), "open");
    QDesktopServices::setUrlHandler("https", browser.get(), "open");
    if (signedIn) {
      backend.addUser("ann@example.org", "secret-pw");
      // Blocks until the sign-in coroutine has finished, so the plans tab opens with the account
      // already in place.
      QCoro::waitFor(root().auth().loginWithEmail("ann@example.org", "secret-pw"));
      ASSERT_TRUE(root().auth().signedIn()) << root().auth().errorText().toStdString();
    }
    root().nav().go(NavState::Tab::Plans);
    settle();
    polish(*window());
    ASSERT_NE(find("planCards"), nullptr) << "the plans tab is shown";
  }
  QStringList opened() const { return browser->property("urls").toStringList(); }
  // The button must exist: the result of find is used without a check.
  bool busy(const char* button) { return find(button)->property("busy").toBool(); }

  testing::MockBackend backend;
  std::unique_ptr<QObject> browser;
};

TEST_F(SubscriptionUi, AGuestIsAskedToSignInForAPaidPlan) {
  bootWithBrowser(false);
  EXPECT_EQ(text("planButton_free"), "Start for free");
  EXPECT_EQ(text("planButton_plus"), "Get Plus");
  EXPECT_EQ(text("planButton_premium"), "Get Premium");
  EXPECT_EQ(find("planTag_free"), nullptr) << "a guest has no current plan";

  click("planButton_plus");
  EXPECT_EQ(text("snackText"), "Sign in to get Plus");
  EXPECT_NE(find("route:/login"), nullptr) << "the sign-in page is pushed";
  // A guest's press stops before the network: no invoice is requested at all.
  EXPECT_EQ(backend.count("POST", "/payments/create-invoice"), 0);
  EXPECT_TRUE(opened().isEmpty());
}

TEST_F(SubscriptionUi, ASignedInPurchaseOpensTheInvoiceWhileOnlyItsButtonWaits) {
  // Scripted before the click that asks for it. The 400 ms delay keeps the request in flight while
  // the test looks at the busy button.
  backend.script("POST", "/payments/create-invoice",
                 testing::MockReply{200,
                                    R"({"paymentLink": "https://pay.example/inv-9",
                                        "amountUsd": 35.88})",
                                    "application/json", 400ms},
                 1);
  bootWithBrowser(true);
  EXPECT_EQ(text("planButton_free"), "Current plan");
  EXPECT_EQ(text("planTag_free"), "your plan");
  EXPECT_EQ(text("planTag_plus"), "popular");

  click("planButton_plus");
  EXPECT_TRUE(busy("planButton_plus"));
  EXPECT_FALSE(busy("planButton_premium"));
  // The other plan stays available during the purchase; only the pressed button waits.
  EXPECT_TRUE(find("planButton_premium")->property("enabledAction").toBool());

  // Keeps the event loop running until the delayed reply has been handled, for at most five
  // seconds.
  QTRY_VERIFY_WITH_TIMEOUT(find("snack") != nullptr, 5000);
  EXPECT_EQ(text("snackText"), "Invoice for $35.88 created — pay in the browser");
  EXPECT_EQ(opened(), QStringList{"https://pay.example/inv-9"});
  EXPECT_FALSE(busy("planButton_plus"));

  const auto requests = backend.requests();
  // Searched by path, since the list can hold other requests, such as the sign-in.
  const auto invoice = std::find_if(requests.begin(), requests.end(), [](const auto& request) {
    return request.path == "/payments/create-invoice";
  });
  ASSERT_NE(invoice, requests.end());
  // Compared as exact text, so key order and spacing count. The year is the period selected at
  // start, and no days field is sent for it.
  EXPECT_EQ(invoice->body, R"({"plan":"plus","period":"year"})");
}

TEST_F(SubscriptionUi, TheDayPickerStopsAtSevenAndTwentyNine) {
  bootWithBrowser(false);
  EXPECT_EQ(find("daysPicker"), nullptr) << "only the days period shows it";
  click("periodChip0");
  polish(*window());
  ASSERT_NE(find("daysPicker"), nullptr);
  EXPECT_EQ(text("daysValue"), "7");
  EXPECT_FALSE(find("daysMinus")->isEnabled());
  EXPECT_TRUE(find("daysPlus")->isEnabled());
  // Seven days at $0.39 each.
  EXPECT_EQ(text("planPrice_plus"), "$2.73");
  EXPECT_EQ(find("periodDiscount0"), nullptr);
  EXPECT_EQ(find("periodDiscount1"), nullptr);
  EXPECT_EQ(text("periodDiscount2"), "−17%");

  // The slider's far end, then one step back with the minus button.
  QQuickItem* slider = find("daysSlider");
  // One pixel inside the right edge, because x equal to the width is already outside the item. The
  // point is mapped to the scene, as the mouse click takes window coordinates.
  const QPointF end = slider->mapToScene(QPointF(slider->width() - 1, slider->height() / 2));
  QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, end.toPoint());
  settle();
  EXPECT_EQ(text("daysValue"), "29");
  EXPECT_FALSE(find("daysPlus")->isEnabled());
  // Pressing the disabled button must leave the count at its limit.
  click("daysPlus");
  EXPECT_EQ(text("daysValue"), "29");
  click("daysMinus");
  EXPECT_EQ(text("daysValue"), "28");
  EXPECT_TRUE(find("daysPlus")->isEnabled());
  // The price follows the picker: 28 × $0.39 = $10.92.
  EXPECT_EQ(text("planPrice_plus"), "$10.92");
}

TEST_F(SubscriptionUi, CardsStandSideBySideWhenWideAndStackWhenNarrow) {
  bootWithBrowser(false);
  // Finds the cards afresh on each call, so the check after the resize doesn't rely on items from
  // the wide layout.
  auto cards = [this] {
    return std::vector<QQuickItem*>{find("planCard_free"), find("planCard_plus"),
                                    find("planCard_premium")};
  };
  for (QQuickItem* card : cards()) {
    ASSERT_NE(card, nullptr);
  }
  auto wide = cards();
  // One row: the same y for the first and last card, with x growing from left to right.
  EXPECT_EQ(wide[0]->y(), wide[2]->y());
  EXPECT_LT(wide[0]->x(), wide[1]->x());
  EXPECT_EQ(wide[0]->height(), wide[1]->height()) << "equal heights side by side";
  EXPECT_EQ(wide[1]->height(), wide[2]->height());

  click("refundLink");
  ASSERT_EQ(opened().size(), 1);
  // Only the end of the address is checked, so the test doesn't depend on the host.
  EXPECT_TRUE(opened()[0].endsWith("/refund-policy.html")) << opened()[0].toStdString();

  resize(420, 900);
  // The new positions are final only after a polish, so this comes before they are read.
  polish(*window());
  auto narrow = cards();
  // One column: a shared x, with each card's y greater than the one before it.
  EXPECT_EQ(narrow[0]->x(), narrow[2]->x());
  EXPECT_LT(narrow[0]->y(), narrow[1]->y());
  EXPECT_LT(narrow[1]->y(), narrow[2]->y());
}

}  // namespace
}  // namespace zanvi::uitest
