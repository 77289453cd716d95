// The long lists from the keyboard: Tab walks the rows in the order they are shown, even on a
// list's first visit, when its rows are still being made; whatever has the focus is in view;
// and a key removed from the keyboard leaves the focus on its neighbour.

#include <QTest>

#include <functional>
#include <vector>

#include "access_ui.h"
#include "app/features/shell/nav_state.h"

namespace zanvi::uitest {
namespace {

class ListWalk : public AccessUi {
 protected:
  static constexpr int kKeys = 30;

  // The own keys' ids in the order the lists show them.
  std::vector<QString> keyIds() {
    std::vector<QString> ids;
    for (const VpnServerInfo& key : servers().customServers()) {
      ids.push_back(key.id);
    }
    return ids;
  }

  QQuickItem* list(const char* name) { return find(QString::fromLatin1(name)); }
  void scrollToEnd(const char* name) {
    QQuickItem* view = list(name);
    ASSERT_NE(view, nullptr) << name;
    QMetaObject::invokeMethod(view, "positionViewAtEnd");
    settle();
  }
  void waitForCount(const char* name, int count) {
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return list(name)->property("count").toInt() == count; }, 10000));
    settle();
  }
};

TEST_F(ListWalk, TabWalksEveryRowInOrderOnAListsFirstVisit) {
  boot(QStringLiteral("en"));
  resize(880, 620);
  seedKeys(kKeys);
  const std::vector<QString> ids = keyIds();
  ASSERT_EQ(ids.size(), static_cast<std::size_t>(kKeys));

  struct Case {
    int shortcut;   // Ctrl+digit that opens the tab
    QString start;  // the control just above the rows
    QString row;    // the rows' name before their id
    QString last;   // what Tab reaches after the last row
  };
  const Case cases[] = {{Qt::Key_5, QStringLiteral("keysCheck"), QStringLiteral("keyRow:"),
                         QStringLiteral("keysHome")},
                        {Qt::Key_2, QStringLiteral("serverSearch"), QStringLiteral("serverRow:"),
                         QStringLiteral("serverRow:") + servers().networkServers().front().id}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.toStdString());
    press(c.shortcut, Qt::ControlModifier);
    ASSERT_TRUE(tabTo(c.start));
    // Rows in order, each in view; a key row's own buttons come between two rows.
    std::vector<QString> walked;
    for (int presses = 0; presses < 4 * kKeys && focusedName() != c.last; ++presses) {
      press(Qt::Key_Tab);
      EXPECT_TRUE(inView(focused())) << focusedName().toStdString() << " is out of view";
      const QString name = focusedName();
      if (name.startsWith(c.row) && name != c.last) {
        walked.push_back(name.mid(c.row.size()));
      }
    }
    EXPECT_EQ(walked, ids);
    EXPECT_EQ(focusedName(), c.last);
  }
}

TEST_F(ListWalk, AKeyRemovedFromTheKeyboardLeavesTheFocusOnItsNeighbour) {
  boot(QStringLiteral("en"));
  resize(880, 620);
  seedKeys(kKeys);
  const std::vector<QString> ids = keyIds();
  press(Qt::Key_5, Qt::ControlModifier);

  // A row in the middle: the next one takes the focus. The last: the one before it.
  struct Case {
    std::size_t removed;
    std::size_t focused;
  };
  int left = kKeys;
  for (const Case c : {Case{14, 15}, Case{kKeys - 1, kKeys - 2}}) {
    SCOPED_TRACE(ids[c.removed].toStdString());
    ASSERT_TRUE(tabTo(QStringLiteral("removeKey:") + ids[c.removed]));
    press(Qt::Key_Return);
    ASSERT_NE(find(QStringLiteral("confirmOk")), nullptr);
    ASSERT_TRUE(tabTo(QStringLiteral("confirmOk")));
    press(Qt::Key_Return);
    waitForCount("keysList", --left);
    const QString neighbour = QStringLiteral("keyRow:") + ids[c.focused];
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusedName() == neighbour; }, 5000))
        << "the focus is on " << focusedName().toStdString();
    EXPECT_TRUE(inView(focused())) << focusedName().toStdString() << " is out of view";
  }
}

// Whatever Tab reaches is scrolled into view, from wherever the screen was scrolled to.
TEST_F(ListWalk, AFocusedControlIsAlwaysInView) {
  boot(QStringLiteral("en"));
  resize(880, 620);
  seedKeys(kKeys);
  struct Case {
    const char* name;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"keys, scrolled to the end",
       [&] {
         press(Qt::Key_5, Qt::ControlModifier);
         scrollToEnd("keysList");
       }},
      {"servers, scrolled to the end",
       [&] {
         press(Qt::Key_2, Qt::ControlModifier);
         scrollToEnd("serverList");
       }},
      {"servers, searched while scrolled to the end",
       [&] {
         press(Qt::Key_2, Qt::ControlModifier);
         scrollToEnd("serverList");
         ASSERT_TRUE(tabTo(QStringLiteral("serverSearch")));
         typeText(QStringLiteral("node 2"));
         QQuickItem* first = nullptr;
         QMetaObject::invokeMethod(list("serverList"), "itemAtIndex",
                                   Q_RETURN_ARG(QQuickItem*, first), Q_ARG(int, 0));
         EXPECT_TRUE(inView(first)) << "the first result shows";
       }},
      {"settings", [&] { press(Qt::Key_4, Qt::ControlModifier); }},
      {"sign-in form",
       [&] {
         press(Qt::Key_4, Qt::ControlModifier);
         ASSERT_TRUE(tabTo(QStringLiteral("signInRow")));
         press(Qt::Key_Return);
       }},
      {"sign-up form", [&] { click(QStringLiteral("toRegisterLink")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open();
    // Once round the window, forwards.
    QQuickItem* first = nullptr;
    for (int presses = 0; presses < 4 * kKeys + 40; ++presses) {
      press(Qt::Key_Tab);
      QQuickItem* item = focused();
      ASSERT_NE(item, nullptr);
      EXPECT_TRUE(inView(item)) << focusedName().toStdString() << " is out of view";
      if (item == first) {
        break;
      }
      if (first == nullptr) {
        first = item;
      }
    }
  }
}

}  // namespace
}  // namespace zanvi::uitest
