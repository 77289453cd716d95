// The keys screen offscreen: import, paste, the check, rename and removal.

#include <QClipboard>
#include <QGuiApplication>

#include "app/core/storage/app_prefs.h"
#include "app/features/servers/custom_server_entry.h"
#include "app/features/servers/server_rows.h"
#include "app/features/shell/nav_state.h"
#include "channel/value.h"
#include "servers_ui.h"

namespace zanvi::uitest {
namespace {

const QString kGood = QStringLiteral("vless://11111111-2222@a.example.com:443?security=tls#Alpha");
const QString kBroken = QStringLiteral("vless://@nohost");
// The page's own name, as a tab of the shell and as a pushed page.
const QString kTabPage = QStringLiteral("keysScreen");

class KeysScreenTest : public ServersUi {
 protected:
  // The keys tab of the wide shell.
  void openTab() {
    root().nav().go(NavState::Tab::Keys);
    settle();
    ASSERT_NE(find(kTabPage), nullptr);
  }
  // Types `text` into the field and presses "Add"; waits for the import to end.
  void importText(const QString& text) {
    setText(QStringLiteral("keyInput"), text);
    click(QStringLiteral("keyImport"));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("keyStatus")) != nullptr; }));
    // The list makes the new rows when the window polishes, which a drawn frame forces; the
    // status line can show before that.
    window()->grabWindow();
  }
  QString rowName(const QString& id) {
    QQuickItem* row = find(QStringLiteral("keyRow:") + id);
    return row != nullptr ? row->property("name").toString() : QString();
  }
  QObject* presenter() { return find(kTabPage)->property("presenter").value<QObject*>(); }
};

TEST_F(KeysScreenTest, ImportsTheGoodLinkAndReportsTheBrokenOne) {
  boot(QStringLiteral("en"));
  openTab();
  EXPECT_EQ(presenter()->property("subtitle").toString(),
            QStringLiteral("your own servers · no account needed"));
  EXPECT_NE(find(QStringLiteral("keysEmpty")), nullptr);
  EXPECT_EQ(find(QStringLiteral("keysCheck")), nullptr) << "nothing to check yet";

  importText(kGood + QStringLiteral("\n") + kBroken);
  EXPECT_EQ(text("keyStatus"), QStringLiteral("Keys added: 1 · vless: нет uuid или адреса"));
  EXPECT_FALSE(presenter()->property("statusError").toBool());
  EXPECT_EQ(text("keyInput"), QString()) << "a successful import empties the field";
  const QString id = customKeyId(kGood);
  ASSERT_NE(find(QStringLiteral("keyRow:") + id), nullptr);
  EXPECT_EQ(rowName(id), QStringLiteral("Alpha"));
  EXPECT_TRUE(find(QStringLiteral("keyRow:") + id)->property("selected").toBool())
      << "the first own key becomes the selected entry";
  EXPECT_EQ(find(QStringLiteral("keysEmpty")), nullptr);
  EXPECT_EQ(presenter()->property("subtitle").toString(), QStringLiteral("your keys: 1"));

  // The same text again adds nothing and names no problem of its own but the broken link.
  importText(kGood);
  EXPECT_EQ(text("keyStatus"),
            QStringLiteral("No keys found. Supported: vless://, vmess://, trojan://, ss:// and "
                           "subscription links."));
  EXPECT_TRUE(presenter()->property("statusError").toBool());
  EXPECT_EQ(text("keyInput"), kGood) << "a failed import keeps the text";

  click(QStringLiteral("keysHome"));
  EXPECT_EQ(root().nav().index(), NavState::Tab::Home);
}

TEST_F(KeysScreenTest, ASubscriptionWithoutKeysIsAnErrorAndAddsNothing) {
  backend.serveStatic("/sub/empty", {200, "nothing to see here", "text/plain"});
  bootWithBackend(QStringLiteral("ru"));
  openTab();
  importText(QString::fromStdString(backend.baseUrl()) + QStringLiteral("/sub/empty"));
  EXPECT_EQ(text("keyStatus"), QStringLiteral("В подписке не нашлось ключей"));
  EXPECT_TRUE(presenter()->property("statusError").toBool());
  EXPECT_TRUE(servers().customKeys().empty());
  EXPECT_NE(find(QStringLiteral("keysEmpty")), nullptr);
}

TEST_F(KeysScreenTest, PasteImportsTheClipboardOrSaysItIsEmpty) {
  boot(QStringLiteral("en"));
  openTab();
  QGuiApplication::clipboard()->setText(QStringLiteral("  \n "));
  click(QStringLiteral("keyPaste"));
  EXPECT_EQ(text("keyStatus"), QStringLiteral("Clipboard is empty"));

  QGuiApplication::clipboard()->setText(QStringLiteral("  ") + kGood + QStringLiteral("\n"));
  click(QStringLiteral("keyPaste"));
  ASSERT_TRUE(waitUntil([&] { return text("keyStatus") == QStringLiteral("Keys added: 1"); }));
  EXPECT_EQ(servers().customKeys().size(), 1u);
}

// The field holds at most its limit: a paste that would go past it (from the keyboard, the
// "From clipboard" button or any other way in) is not taken whole, the window never lays out
// megabytes, and the status line says why, in both languages.
struct PasteCase {
  QString language;
  QString note;
  QString tooLong;  // %1: the characters the field would have held
};

class KeysPasteBound : public KeysScreenTest, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(KeysPasteBound, APasteLongerThanTheFieldTakesIsRefusedAndSaidSo) {
  const PasteCase& c = GetParam();
  const int limit = 50000;
  const QString huge(2 * 1024 * 1024, QLatin1Char('a'));
  boot(c.language);
  openTab();
  EXPECT_TRUE(text("keyNote").contains(c.note)) << text("keyNote").toStdString();
  QQuickItem* edit = find(QStringLiteral("keyInputEdit"));
  ASSERT_NE(edit, nullptr);
  edit->forceActiveFocus();

  // Ctrl+V of 2 MB: nothing goes in, the field keeps what was typed.
  setText(QStringLiteral("keyInput"), QStringLiteral("typed"));
  edit->setProperty("cursorPosition", 5);
  QGuiApplication::clipboard()->setText(huge);
  key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(text("keyInput"), QStringLiteral("typed"));
  EXPECT_EQ(text("keyStatus"), c.tooLong.arg(QStringLiteral("2\u00a0097\u00a0157")));
  EXPECT_TRUE(presenter()->property("statusError").toBool());

  // The button neither fills the field nor imports.
  setText(QStringLiteral("keyInput"), QString());
  click(QStringLiteral("keyPaste"));
  EXPECT_EQ(text("keyInput"), QString());
  EXPECT_EQ(text("keyStatus"), c.tooLong.arg(QStringLiteral("2\u00a0097\u00a0152")));
  EXPECT_TRUE(servers().customKeys().empty());

  // What fits goes in at the cursor, in place of the selection, up to the last character.
  setText(QStringLiteral("keyInput"),
          QString(limit - 18, QLatin1Char('x')) + QStringLiteral("SELECTED"));
  edit->forceActiveFocus();
  ASSERT_TRUE(
      QMetaObject::invokeMethod(edit, "select", Q_ARG(int, limit - 18), Q_ARG(int, limit - 10)));
  ASSERT_EQ(edit->property("selectedText").toString(), QStringLiteral("SELECTED"));
  QGuiApplication::clipboard()->setText(QString(18, QLatin1Char('y')));
  key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(text("keyInput").size(), limit);
  EXPECT_TRUE(text("keyInput").endsWith(QString(18, QLatin1Char('y'))));
  // One character more no longer fits.
  setText(QStringLiteral("keyInput"), QString(limit - 10, QLatin1Char('x')));
  edit->setProperty("cursorPosition", limit - 10);
  QGuiApplication::clipboard()->setText(QString(11, QLatin1Char('y')));
  key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(text("keyInput").size(), limit - 10);
  EXPECT_EQ(text("keyStatus"), c.tooLong.arg(QStringLiteral("50\u00a0001")));

  // Text that comes in another way is cut back to the limit.
  setText(QStringLiteral("keyInput"), QString(limit + 5, QLatin1Char('z')));
  EXPECT_EQ(text("keyInput").size(), limit);
  EXPECT_EQ(text("keyStatus"), c.tooLong.arg(QStringLiteral("50\u00a0005")));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, KeysPasteBound,
    ::testing::Values(
        PasteCase{QStringLiteral("en"), QStringLiteral("up to 50\u00a0000 characters at a time"),
                  QStringLiteral("The text is too long (%1 characters): the field takes up to "
                                 "50\u00a0000. Paste fewer links at a time, or a subscription "
                                 "link.")},
        PasteCase{QStringLiteral("ru"), QStringLiteral("За раз — до 50\u00a0000 символов."),
                  QStringLiteral("Текст слишком длинный (символов: %1), поле принимает до "
                                 "50\u00a0000. Вставьте меньше ссылок за раз или "
                                 "ссылку-подписку.")}),
    [](const auto& info) { return info.param.language.toStdString(); });

TEST_F(KeysScreenTest, RenamingToSpacesChangesNothing) {
  boot(QStringLiteral("en"));
  openTab();
  importText(kGood);
  const QString id = customKeyId(kGood);
  struct Case {
    QString typed;
    QString expected;
  };
  const Case cases[] = {{QStringLiteral("   "), QStringLiteral("Alpha")},
                        {QStringLiteral("  Office  "), QStringLiteral("Office")}};
  for (const Case& c : cases) {
    click(QStringLiteral("renameKey:") + id);
    ASSERT_NE(find(QStringLiteral("renameSheet")), nullptr);
    EXPECT_EQ(text("renameField"), rowName(id)) << "the dialog starts with the current name";
    setText(QStringLiteral("renameField"), c.typed);
    click(QStringLiteral("renameSave"));
    waitUntil([&] { return rowName(id) == c.expected; }, 2000);
    EXPECT_EQ(rowName(id), c.expected) << c.typed.toStdString();
    EXPECT_EQ(servers().customKeys().front().name, c.expected);
  }
}

TEST_F(KeysScreenTest, RemovingTheSelectedKeySelectsTheFirstNetworkServer) {
  boot(QStringLiteral("en"));
  openTab();
  importText(kGood);
  const QString id = customKeyId(kGood);
  ASSERT_EQ(servers().selected().id, id);

  click(QStringLiteral("removeKey:") + id);
  click(QStringLiteral("confirmCancel"));
  EXPECT_EQ(servers().customKeys().size(), 1u) << "cancelling keeps the key";

  click(QStringLiteral("removeKey:") + id);
  click(QStringLiteral("confirmOk"));
  ASSERT_TRUE(waitUntil([&] { return servers().customKeys().empty(); }));
  EXPECT_EQ(servers().selected().id, QStringLiteral("nl-ams-1"));
  window()->grabWindow();  // the list lays its rows out for the next frame
  EXPECT_EQ(find(QStringLiteral("keyRow:") + id), nullptr);
  EXPECT_NE(find(QStringLiteral("keysEmpty")), nullptr);
}

TEST_F(KeysScreenTest, AKeyThatDoesNotAnswerIsMarkedUntilACheckReachesIt) {
  bool answers = false;
  hostAnswer = [&answers](const channel::MethodCall& call, channel::MethodResult& result) {
    if (call.method != "probe.tcp") {
      return false;
    }
    if (answers) {
      result.success(std::int32_t(42));
    } else {
      result.success(channel::Value());
    }
    return true;
  };
  boot(QStringLiteral("en"));
  openTab();
  importText(kGood);
  const QString id = customKeyId(kGood);
  ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("noAnswerNote")) != nullptr; }));
  EXPECT_TRUE(find(QStringLiteral("noAnswerNote"))
                  ->property("text")
                  .toString()
                  .startsWith(QStringLiteral("The server does not answer from this network.")));
  QQuickItem* row = find(QStringLiteral("keyRow:") + id);
  const QVariantList tags = row->property("keyTags").toList();
  ASSERT_FALSE(tags.isEmpty());
  EXPECT_EQ(tags.last().value<RowTag>().text, QStringLiteral("no answer"));
  EXPECT_EQ(tags.last().value<RowTag>().tone, QStringLiteral("red"));

  answers = true;
  click(QStringLiteral("keysCheck"));
  ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("noAnswerNote")) == nullptr; }));
  const QVariantList after = find(QStringLiteral("keyRow:") + id)->property("keyTags").toList();
  EXPECT_EQ(after.last().value<RowTag>().text, QStringLiteral("42 ms"));
  EXPECT_EQ(after.last().value<RowTag>().tone, QStringLiteral("green"));
}

TEST_F(KeysScreenTest, TheNarrowServersScreenPushesTheKeysPage) {
  boot(QStringLiteral("en"));
  resize(600, 760);
  root().nav().go(NavState::Tab::Servers);
  settle();
  click(QStringLiteral("ownKeysButton"));
  QQuickItem* page = find(QStringLiteral("keysScreen"));
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->property("back").toBool());
  EXPECT_FALSE(page->property("embedded").toBool());
  EXPECT_EQ(find(QStringLiteral("mainShell")), nullptr) << "the page covers the shell";
  QMetaObject::invokeMethod(page, "backPressed");
  settle();
  EXPECT_EQ(find(QStringLiteral("keysScreen")), nullptr);
  EXPECT_NE(find(QStringLiteral("mainShell")), nullptr);
}

TEST_F(KeysScreenTest, ListsOfSavedKeysOpenAtTheirTop) {
  // The lists' headers settle their height after the first rows are placed; a view left where
  // the rows were put would open with its header partly scrolled away.
  boot(QStringLiteral("en"));
  resize(880, 620);
  QStringList links;
  for (int i = 0; i < 30; ++i) {
    links << QStringLiteral("vless://11111111-2222@n%1.example.com:443?security=tls#Node%20%1")
                 .arg(i);
  }
  ASSERT_EQ(QCoro::waitFor(servers().importKeys(links.join('\n'))).added, 30);
  struct Case {
    NavState::Tab tab;
    const char* list;
  };
  for (const Case c :
       {Case{NavState::Tab::Keys, "keysList"}, Case{NavState::Tab::Servers, "serverList"}}) {
    root().nav().go(c.tab);
    settle(30);
    QQuickItem* list = find(QString::fromLatin1(c.list));
    ASSERT_NE(list, nullptr) << c.list;
    EXPECT_NEAR(list->property("contentY").toDouble(), list->property("originY").toDouble(), 0.5)
        << c.list;
    auto* header = list->property("headerItem").value<QQuickItem*>();
    ASSERT_NE(header, nullptr) << c.list;
    EXPECT_GE(header->mapToItem(list, QPointF(0, 0)).y(), -0.5) << c.list << ": header whole";
  }
}

}  // namespace
}  // namespace zanvi::uitest
