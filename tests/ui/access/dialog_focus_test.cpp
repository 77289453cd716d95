// Every sheet and dialog from the keyboard: it takes the focus when it opens, keeps Tab inside,
// is named for a screen reader by its heading, and gives the focus back to what opened it.

#include <QTest>

#include <functional>

#include "access_ui.h"
#include "app/features/shell/nav_state.h"

namespace zanvi::uitest {
namespace {

class DialogFocus : public AccessUi {
 protected:
  void SetUp() override {
    AccessUi::SetUp();
    QAccessible::setActive(true);
  }
  QString accessibleName(const QString& item) {
    QAccessibleInterface* node = accessible(find(item));
    return node != nullptr ? node->text(QAccessible::Name) : QStringLiteral("<none>");
  }
};

TEST_F(DialogFocus, EachDialogHoldsTheFocusWhileOpenAndGivesItBack) {
  boot(QStringLiteral("ru"));
  resize(880, 620);
  seedKeys(3);
  const QString key = servers().customServers().front().id;
  const QString network = servers().networkServers().front().id;
  // An import selects its first key; a guest's Connect asks how to go on only for the network.
  servers().select(servers().networkServers().front());

  struct Case {
    const char* name;
    QString opener;               // the control Enter presses
    std::function<void()> reach;  // brings the opener on screen
    QString sheet;                // the sheet's content once open
  };
  const Case cases[] = {
      {"guest connect choice", QStringLiteral("mainButton"),
       [&] { press(Qt::Key_1, Qt::ControlModifier); }, QStringLiteral("choiceSheet")},
      {"server key", QStringLiteral("showKey:") + network,
       [&] { press(Qt::Key_2, Qt::ControlModifier); }, QStringLiteral("linkSheet")},
      {"rename", QStringLiteral("renameKey:") + key, [&] { press(Qt::Key_5, Qt::ControlModifier); },
       QStringLiteral("renameSheet")},
      {"remove confirmation", QStringLiteral("removeKey:") + key,
       [&] { press(Qt::Key_5, Qt::ControlModifier); }, QStringLiteral("confirmOk")},
      {"protection mode", QStringLiteral("protectionModeRow"),
       [&] { press(Qt::Key_4, Qt::ControlModifier); }, QStringLiteral("modeSheet")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.reach();
    if (focusedName() != c.opener) {
      ASSERT_TRUE(tabTo(c.opener));
    }
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(c.sheet) != nullptr; }, 10000));
    settle();
    EXPECT_TRUE(focusInside(QStringLiteral("sheet")))
        << "the focus is on " << focusedName().toStdString();
    EXPECT_FALSE(accessibleName(QStringLiteral("sheet")).trimmed().isEmpty());
    for (int presses = 0; presses < 8; ++presses) {
      press(presses < 5 ? Qt::Key_Tab : Qt::Key_Backtab,
            presses < 5 ? Qt::NoModifier : Qt::ShiftModifier);
      EXPECT_TRUE(focusInside(QStringLiteral("sheet")))
          << "Tab left for " << focusedName().toStdString();
    }
    press(Qt::Key_Escape);
    EXPECT_EQ(find(QStringLiteral("sheet")), nullptr);
    EXPECT_EQ(focusedName(), c.opener) << "the focus is back on what opened it";
  }

  // A key's buttons say which key they act on.
  press(Qt::Key_5, Qt::ControlModifier);
  const QString name = servers().customServers().front().cityName();
  EXPECT_EQ(accessibleName(QStringLiteral("renameKey:") + key),
            QStringLiteral("Переименовать ") + name);
  EXPECT_EQ(accessibleName(QStringLiteral("removeKey:") + key), QStringLiteral("Удалить ") + name);
}

}  // namespace
}  // namespace zanvi::uitest
