// The window driven by keys alone: Tab, Enter, Space and Escape, the way a keyboard user or a
// screen reader user moves through it.

#include <QCoro/QCoroTask>

#include "access_ui.h"
#include "app/core/vpn/vpn_service.h"
#include "app/features/auth/auth_state.h"
#include "app/features/shell/nav_state.h"
#include "fixtures/mock-backend/mock_backend.h"

namespace zanvi::uitest {
namespace {

using namespace std::chrono_literals;

class KeyboardJourney : public AccessUi {
 protected:
  static constexpr char kEmail[] = "kim@example.com";
  static constexpr char kPassword[] = "correct horse";

  void SetUp() override {
    backendBaseUrl = backend.baseUrl();
    backend.addUser(kEmail, kPassword, "plus");
  }
  std::function<bool()> staysIn(const QString& name) {
    return [this, name] { return focusInside(name); };
  }
  bool waitUntil(const std::function<bool()>& done) {
    return QTest::qWaitFor([&] { return done(); }, 15000);
  }

  testing::MockBackend backend;
};

TEST_F(KeyboardJourney, AGuestConnectsAndDisconnectsTheDemoWithKeysAlone) {
  boot(QStringLiteral("en"));
  ASSERT_EQ(focusedName(), QStringLiteral("mainButton")) << "Connect has the focus at start";
  ASSERT_EQ(text("mainButton"), QStringLiteral("CONNECT"));
  // Once round the window and back: every stop on the way is something else.
  ASSERT_TRUE(tabTo(QStringLiteral("mainButton")));
  press(Qt::Key_Return);

  ASSERT_NE(find(QStringLiteral("choiceSheet")), nullptr) << "Enter pressed Connect";
  EXPECT_TRUE(focusInside(QStringLiteral("sheet"))) << "the sheet takes the focus";
  ASSERT_TRUE(tabTo(QStringLiteral("sheetChoice_demo"), staysIn(QStringLiteral("sheet"))))
      << "Tab stays within the sheet";
  // Round the sheet once more: it never lets the focus out.
  ASSERT_TRUE(tabTo(QStringLiteral("sheetChoice_demo"), staysIn(QStringLiteral("sheet"))));
  press(Qt::Key_Return);
  advance(6000ms);
  ASSERT_EQ(root().vpn().state(), VpnConnectionState::connected);
  EXPECT_EQ(text("statusWord"), QStringLiteral("PROTECTED"));

  ASSERT_TRUE(tabTo(QStringLiteral("mainButton")));
  EXPECT_EQ(text("mainButton"), QStringLiteral("DISCONNECT"));
  press(Qt::Key_Space);
  advance(2000ms);
  EXPECT_EQ(root().vpn().state(), VpnConnectionState::disconnected);
  EXPECT_EQ(text("statusWord"), QStringLiteral("NOT PROTECTED"));
  EXPECT_EQ(focusedName(), QStringLiteral("mainButton")) << "the focus stays on the main button";
}

TEST_F(KeyboardJourney, SignsInWithTabBetweenTheFields) {
  boot(QStringLiteral("en"));
  press(Qt::Key_4, Qt::ControlModifier);
  ASSERT_TRUE(tabTo(QStringLiteral("signInRow")));
  press(Qt::Key_Return);
  ASSERT_NE(find(QStringLiteral("route:/login")), nullptr);
  EXPECT_EQ(focusedName(), QStringLiteral("loginEmail")) << "the e-mail field takes the focus";

  typeText(QString::fromLatin1(kEmail));
  press(Qt::Key_Tab);
  EXPECT_EQ(focusedName(), QStringLiteral("loginPassword"));
  typeText(QString::fromLatin1(kPassword));
  EXPECT_EQ(text("loginEmail"), QString::fromLatin1(kEmail)) << "the password went elsewhere";
  EXPECT_EQ(text("loginPassword"), QString::fromLatin1(kPassword));
  press(Qt::Key_Return);  // Enter in the password field submits

  ASSERT_TRUE(waitUntil([&] { return root().auth().signedIn(); }));
  ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("route:/login")) == nullptr; }));
  EXPECT_TRUE(focusInside(QStringLiteral("page3"))) << "the focus is back on the settings page";
}

TEST_F(KeyboardJourney, EscapeClosesTheTopSheetDialogOrPage) {
  boot(QStringLiteral("en"));
  // The guest sheet, dismissed: nothing starts and the focus is back on Connect.
  press(Qt::Key_Return);
  ASSERT_NE(find(QStringLiteral("choiceSheet")), nullptr);
  press(Qt::Key_Escape);
  EXPECT_EQ(find(QStringLiteral("choiceSheet")), nullptr);
  EXPECT_EQ(root().vpn().state(), VpnConnectionState::disconnected);
  EXPECT_EQ(focusedName(), QStringLiteral("mainButton"));

  QCoro::waitFor(
      root().auth().loginWithEmail(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword)));
  ASSERT_TRUE(root().auth().signedIn());
  press(Qt::Key_4, Qt::ControlModifier);

  // The sign-out confirmation: Escape answers "cancel".
  ASSERT_TRUE(tabTo(QStringLiteral("signOutRow")));
  press(Qt::Key_Return);
  ASSERT_NE(find(QStringLiteral("confirmOk")), nullptr);
  EXPECT_TRUE(focusInside(QStringLiteral("sheet")));
  press(Qt::Key_Escape);
  EXPECT_EQ(find(QStringLiteral("confirmOk")), nullptr);
  EXPECT_TRUE(root().auth().signedIn());
  EXPECT_EQ(focusedName(), QStringLiteral("signOutRow")) << "the focus returns to the row";

  // The deletion dialog's password field has the focus at once; Escape closes the dialog.
  ASSERT_TRUE(tabTo(QStringLiteral("deleteAccountRow")));
  press(Qt::Key_Space);
  ASSERT_NE(find(QStringLiteral("deleteAccountSheet")), nullptr);
  EXPECT_EQ(focusedName(), QStringLiteral("deletePasswordField"));
  typeText(QStringLiteral("typed"));
  EXPECT_EQ(text("deletePasswordField"), QStringLiteral("typed"));
  press(Qt::Key_Escape);
  EXPECT_EQ(find(QStringLiteral("deleteAccountSheet")), nullptr);
  EXPECT_TRUE(root().auth().signedIn());

  // A pushed page: Escape goes back, as its back control does.
  ASSERT_TRUE(tabTo(QStringLiteral("faqRow")));
  press(Qt::Key_Return);
  ASSERT_NE(find(QStringLiteral("route:/faq")), nullptr);
  press(Qt::Key_Escape);
  EXPECT_EQ(find(QStringLiteral("route:/faq")), nullptr);
  EXPECT_EQ(focusedName(), QStringLiteral("faqRow"));
  press(Qt::Key_Escape);  // nothing left to close
  EXPECT_NE(find(QStringLiteral("mainShell")), nullptr);
}

}  // namespace
}  // namespace zanvi::uitest
