// What a screen reader finds on every screen, page and sheet: each control the keyboard or the
// mouse can use has a role a reader announces as a control and a name in the interface
// language, and it hangs in the window's accessibility tree.

#include <QAccessible>
#include <QCoro/QCoroTask>
#include <QQuickItem>

#include <functional>
#include <set>
#include <vector>

#include "access_ui.h"
#include "app/core/storage/app_prefs.h"
#include "app/features/auth/auth_state.h"
#include "app/features/shell/nav_state.h"

namespace zanvi::uitest {
namespace {

// Mouse areas that are not controls of their own: the dimmed backdrop of a sheet (Escape does
// what a tap on it does), the card that keeps taps on a sheet from reaching it, and a short
// message, which goes by itself.
const std::set<QString> kNotControls = {
    QStringLiteral("sheetBackdrop"), QStringLiteral("sheetShield"), QStringLiteral("snackDismiss")};

const std::set<QAccessible::Role> kControlRoles = {
    QAccessible::Button,  QAccessible::CheckBox, QAccessible::RadioButton,
    QAccessible::PageTab, QAccessible::Link,     QAccessible::EditableText,
    QAccessible::Slider,  QAccessible::ListItem};

class AccessibleNames : public AccessUi {
 protected:
  void SetUp() override {
    AccessUi::SetUp();
    QAccessible::setActive(true);
  }

  static bool inTree(QAccessibleInterface* node, QAccessibleInterface* root) {
    for (int depth = 0; node != nullptr && depth < 100; ++depth) {
      if (node == root) {
        return true;
      }
      node = node->parent();
    }
    return false;
  }

  // Goes once round the Tab order of what is shown; returns the controls passed.
  std::vector<QQuickItem*> tabRound() {
    std::vector<QQuickItem*> seen;
    for (int presses = 0; presses < 150; ++presses) {
      press(Qt::Key_Tab);
      QQuickItem* item = focused();
      if (item == nullptr || std::find(seen.begin(), seen.end(), item) != seen.end()) {
        break;
      }
      seen.push_back(item);
    }
    return seen;
  }

  static void mouseAreas(QQuickItem* item, std::vector<QQuickItem*>& out) {
    if (!item->isVisible() || !item->isEnabled()) {
      return;
    }
    // A mouse area's own "enabled" says whether it takes the mouse.
    if (item->inherits("QQuickMouseArea") && item->property("enabled").toBool() &&
        item->property("acceptedButtons").toInt() != Qt::NoButton) {
      out.push_back(item);
    }
    for (QQuickItem* child : item->childItems()) {
      mouseAreas(child, out);
    }
  }

  // Every control on what is shown now: named, with a control's role, in the tree; and every
  // mouse area belongs to a control the keyboard reaches.
  void checkShown(const QString& where) {
    SCOPED_TRACE(where.toStdString());
    window()->grabWindow();
    settle();
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window());
    ASSERT_NE(root, nullptr);
    const std::vector<QQuickItem*> controls = tabRound();
    EXPECT_GE(controls.size(), 1u) << "Tab reaches something";
    for (QQuickItem* item : controls) {
      const std::string name =
          item->objectName().toStdString() + " (" + item->metaObject()->className() + ")";
      QAccessibleInterface* node = accessible(item);
      ASSERT_NE(node, nullptr) << name << " has no accessible interface";
      EXPECT_TRUE(kControlRoles.count(node->role()) == 1)
          << name << " has the role " << node->role();
      EXPECT_FALSE(node->text(QAccessible::Name).trimmed().isEmpty()) << name << " has no name";
      EXPECT_TRUE(node->state().focusable) << name;
      EXPECT_TRUE(inTree(node, root)) << name << " is not in the window's tree";
    }
    std::vector<QQuickItem*> areas;
    mouseAreas(window()->contentItem(), areas);
    for (QQuickItem* area : areas) {
      if (kNotControls.count(area->objectName()) == 1) {
        continue;
      }
      bool reachable = false;
      for (QQuickItem* up = area; up != nullptr && !reachable; up = up->parentItem()) {
        reachable = std::find(controls.begin(), controls.end(), up) != controls.end() ||
                    radioOfReachedGroup(up, controls);
      }
      QQuickItem* owner = area->parentItem();
      EXPECT_TRUE(reachable) << "a mouse area in " << owner->metaObject()->className() << " "
                             << owner->objectName().toStdString()
                             << " belongs to no control the keyboard reaches";
    }
  }

  // A radio button whose group is one Tab stop: a sibling was reached, the arrows move to it.
  static bool radioOfReachedGroup(QQuickItem* item, const std::vector<QQuickItem*>& controls) {
    QAccessibleInterface* node = accessible(item);
    if (node == nullptr || node->role() != QAccessible::RadioButton ||
        item->parentItem() == nullptr) {
      return false;
    }
    const QList<QQuickItem*> siblings = item->parentItem()->childItems();
    return std::any_of(siblings.begin(), siblings.end(), [&](QQuickItem* sibling) {
      return std::find(controls.begin(), controls.end(), sibling) != controls.end();
    });
  }

  void closeSheet() {
    press(Qt::Key_Escape);
    ASSERT_EQ(find(QStringLiteral("sheet")), nullptr);
  }
  void go(NavState::Tab tab) {
    root().nav().go(tab);
    settle(10);
  }

  void setKeyText(const QString& link) {
    QQuickItem* input = find(QStringLiteral("keyInput"));
    ASSERT_NE(input, nullptr);
    input->setProperty("text", link);
  }
};

TEST_F(AccessibleNames, EveryControlOfEveryScreenHasARoleAndAName) {
  boot(QStringLiteral("en"));
  checkShown(QStringLiteral("home"));
  press(Qt::Key_Return);  // Connect, as a guest: the choice sheet
  checkShown(QStringLiteral("guest sheet"));
  closeSheet();

  go(NavState::Tab::Servers);
  checkShown(QStringLiteral("servers"));
  go(NavState::Tab::Plans);
  checkShown(QStringLiteral("plans"));
  click(QStringLiteral("periodChip0"));
  checkShown(QStringLiteral("plans by days"));
  go(NavState::Tab::Settings);
  checkShown(QStringLiteral("settings, guest"));
  click(QStringLiteral("protectionModeRow"));
  settle(20);
  ASSERT_NE(find(QStringLiteral("modeSheet")), nullptr);
  checkShown(QStringLiteral("mode sheet"));
  closeSheet();
  go(NavState::Tab::Keys);
  setKeyText(QStringLiteral("vless://11111111-2222@a.example.com:443?security=tls#Alpha"));
  click(QStringLiteral("keyImport"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return find(QStringLiteral("keysCheck")) != nullptr &&
               find(QStringLiteral("keysCheck"))->isEnabled();
      },
      10000));
  checkShown(QStringLiteral("keys"));

  for (const char* route : {"/login", "/register", "/forgot-password", "/faq"}) {
    go(NavState::Tab::Settings);
    QMetaObject::invokeMethod(find(QStringLiteral("frame")), "pushRoute",
                              Q_ARG(QVariant, QString::fromLatin1(route)), Q_ARG(QVariant, -1));
    settle(10);
    checkShown(QString::fromLatin1(route));
    press(Qt::Key_Escape);
  }

  QCoro::waitFor(
      root().auth().loginWithEmail(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword)));
  ASSERT_TRUE(root().auth().signedIn());
  go(NavState::Tab::Settings);
  checkShown(QStringLiteral("settings, signed in"));
  click(QStringLiteral("signOutRow"));
  checkShown(QStringLiteral("sign-out confirmation"));
  closeSheet();
  click(QStringLiteral("deleteAccountRow"));
  checkShown(QStringLiteral("delete dialog"));
  closeSheet();

  // The narrow layout: the bottom bar instead of the side column.
  resize(700, 700);
  go(NavState::Tab::Home);
  checkShown(QStringLiteral("home, narrow"));
}

TEST_F(AccessibleNames, NamesFollowTheInterfaceLanguage) {
  boot(QStringLiteral("en"));
  auto nameOf = [&](const char* item) {
    QAccessibleInterface* node = accessible(find(QString::fromLatin1(item)));
    return node != nullptr ? node->text(QAccessible::Name) : QStringLiteral("<none>");
  };
  EXPECT_EQ(nameOf("sideItem3"), QStringLiteral("Settings"));
  EXPECT_EQ(nameOf("statusWord"), QStringLiteral("Not protected"));
  // The language toggle, from the keyboard: Left moves the focus from English to Russian
  // without choosing it (a choice rebuilds the window); Enter chooses.
  press(Qt::Key_4, Qt::ControlModifier);
  ASSERT_TRUE(tabTo(QStringLiteral("languageToggleSegment2")));
  press(Qt::Key_Left);
  EXPECT_EQ(root().prefs().language(), QStringLiteral("en"));
  EXPECT_EQ(focusedName(), QStringLiteral("languageToggleSegment1"));
  press(Qt::Key_Return);
  settle(10);
  ASSERT_EQ(root().prefs().language(), QStringLiteral("ru"));
  press(Qt::Key_1, Qt::ControlModifier);
  EXPECT_EQ(nameOf("sideItem3"), QStringLiteral("Настройки"));
  EXPECT_EQ(nameOf("statusWord"), QStringLiteral("Не защищено"));
  EXPECT_EQ(nameOf("mainButton").toLower(), QStringLiteral("подключить"));
}

}  // namespace
}  // namespace zanvi::uitest
