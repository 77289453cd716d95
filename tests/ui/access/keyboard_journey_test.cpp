// The window driven by keys alone: Tab, Enter, Space and Escape, the way a keyboard user or a
// screen reader user moves through it.

#include <QCoro/QCoroTask>

#include "access_ui.h"
#include "app/core/vpn/vpn_service.h"
#include "app/features/auth/auth_state.h"
#include "app/features/shell/nav_state.h"

namespace zanvi::uitest {
namespace {

using namespace std::chrono_literals;

class KeyboardJourney : public AccessUi {
 protected:
  std::function<bool()> staysIn(const QString& name) {
    return [this, name] { return focusInside(name); };
  }
  bool waitUntil(const std::function<bool()>& done) {
    return QTest::qWaitFor([&] { return done(); }, 15000);
  }

  // The id of the own key row at `index` in the keys list.
  QString focusedRowId(int index) {
    QQuickItem* list = find(QStringLiteral("keysList"));
    QQuickItem* row = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row),
                              Q_ARG(int, index));
    return row != nullptr ? row->property("serverId").toString() : QString();
  }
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
  press(Qt::Key_Return);  // Enter in the e-mail field goes on to the empty password
  EXPECT_EQ(focusedName(), QStringLiteral("loginPassword"));
  EXPECT_FALSE(root().auth().loading()) << "nothing was sent yet";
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

TEST_F(KeyboardJourney, AddsAndRenamesOwnKeysFromTheKeyboard) {
  boot(QStringLiteral("en"));
  press(Qt::Key_5, Qt::ControlModifier);
  ASSERT_TRUE(tabTo(QStringLiteral("keyInputEdit")));
  typeText(QStringLiteral("vless://11111111-2222@a.example.com:443?security=tls#Alpha"));
  press(Qt::Key_Return);  // Enter in the field adds the key
  ASSERT_TRUE(waitUntil([&] { return text("keyInput").isEmpty(); }));
  typeText(QStringLiteral("vless://33333333-4444@b.example.com:443?security=tls#Beta"));
  press(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return text("keyInput").isEmpty(); }));

  // The rows: Tab reaches the first, Down moves to the next, Space selects it.
  ASSERT_TRUE(tabTo(QStringLiteral("keyRow:") + focusedRowId(0)));
  press(Qt::Key_Down);
  const QString second = QStringLiteral("keyRow:") + focusedRowId(1);
  EXPECT_EQ(focusedName(), second);
  press(Qt::Key_Space);
  EXPECT_TRUE(find(second)->property("selected").toBool());

  // The rename dialog takes the typing, not the add-key field behind it.
  const QString id = second.mid(QStringLiteral("keyRow:").size());
  ASSERT_TRUE(tabTo(QStringLiteral("renameKey:") + id));
  press(Qt::Key_Return);
  ASSERT_NE(find(QStringLiteral("renameSheet")), nullptr);
  EXPECT_EQ(focusedName(), QStringLiteral("renameField"));
  press(Qt::Key_A, Qt::ControlModifier);
  typeText(QStringLiteral("Office"));
  press(Qt::Key_Return);  // Enter in the field saves
  EXPECT_EQ(find(QStringLiteral("renameSheet")), nullptr);
  EXPECT_TRUE(waitUntil([&] { return find(second)->property("name") == QStringLiteral("Office"); }))
      << find(second)->property("name").toString().toStdString();
  EXPECT_EQ(text("keyInput"), QString());
  EXPECT_EQ(focusedName(), QStringLiteral("renameKey:") + id) << "the focus is back on the button";
}

// A tab opened by a shortcut or by the server chip gives its first control the focus; the focus
// is never left on the page that went out of sight.
TEST_F(KeyboardJourney, APageThatOpensTakesTheFocus) {
  boot(QStringLiteral("en"));
  struct Case {
    const char* name;
    std::function<void()> open;
    QString page;
  };
  const Case cases[] = {
      {"Ctrl+2", [&] { press(Qt::Key_2, Qt::ControlModifier); }, QStringLiteral("page1")},
      {"Ctrl+4", [&] { press(Qt::Key_4, Qt::ControlModifier); }, QStringLiteral("page3")},
      {"Ctrl+5", [&] { press(Qt::Key_5, Qt::ControlModifier); }, QStringLiteral("page4")},
      {"Enter on the server chip",
       [&] {
         press(Qt::Key_1, Qt::ControlModifier);
         ASSERT_TRUE(tabTo(QStringLiteral("serverChip")));
         press(Qt::Key_Return);
       },
       QStringLiteral("page1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    press(Qt::Key_1, Qt::ControlModifier);
    ASSERT_EQ(focusedName(), QStringLiteral("mainButton"));
    c.open();
    ASSERT_NE(focused(), nullptr);
    EXPECT_TRUE(focusInside(c.page)) << "the focus is on " << focusedName().toStdString();
    EXPECT_TRUE(focused()->activeFocusOnTab())
        << focusedName().toStdString() << " is not a control";
  }
}

TEST_F(KeyboardJourney, FormsAnswerEnterAndEscape) {
  boot(QStringLiteral("en"));
  // Sign-in with both fields filled: Enter in the e-mail field submits; the error under the
  // form is an alert, which a screen reader speaks as it shows.
  press(Qt::Key_4, Qt::ControlModifier);
  ASSERT_TRUE(tabTo(QStringLiteral("signInRow")));
  press(Qt::Key_Return);
  ASSERT_EQ(focusedName(), QStringLiteral("loginEmail"));
  typeText(QString::fromLatin1(kEmail));
  press(Qt::Key_Tab);
  typeText(QStringLiteral("wrong password"));
  press(Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_EQ(focusedName(), QStringLiteral("loginEmail"));
  press(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return !text("authError").startsWith(QStringLiteral("<missing")); }));
  QAccessibleInterface* note = accessible(find(QStringLiteral("authError")));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->role(), QAccessible::AlertMessage);
  EXPECT_EQ(note->text(QAccessible::Name), text("authError"));
  press(Qt::Key_Escape);

  // The servers search: Escape clears it, a second Escape leaves it for the results.
  press(Qt::Key_2, Qt::ControlModifier);
  ASSERT_TRUE(tabTo(QStringLiteral("serverSearch")));
  typeText(QStringLiteral("zzz"));
  EXPECT_EQ(text("serverSearch"), QStringLiteral("zzz"));
  press(Qt::Key_Escape);
  EXPECT_EQ(text("serverSearch"), QString());
  EXPECT_EQ(focusedName(), QStringLiteral("serverSearch")) << "the first Escape only clears";
  press(Qt::Key_Escape);
  EXPECT_NE(focusedName(), QStringLiteral("serverSearch"));
  EXPECT_TRUE(focusInside(QStringLiteral("page1")))
      << "the focus is on " << focusedName().toStdString();
}

}  // namespace
}  // namespace zanvi::uitest
