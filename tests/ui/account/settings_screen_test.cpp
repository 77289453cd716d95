// The settings tab, its dialogs and sheets, and the FAQ page.

#include <QClipboard>
#include <QDir>
#include <QUrlQuery>

#include "account_ui_fixture.h"
#include "app/core/l10n/l.h"
#include "app/core/storage/app_prefs.h"

namespace zanvi::uitest {
namespace {

using namespace std::chrono_literals;

// Drives the settings tab through the root and the mock backend: tests boot, open the tab, click
// items by name, then compare shown texts, root state, counted requests and the links recorded in
// `opened`. Tests of account rows start with `bootSignedIn()`, the others run as a guest. Backend
// replies arrive asynchronously, so a test awaits the item or count that depends on one before it
// makes plain `find()` checks.
class SettingsScreen : public AccountUi {
 protected:
  // Signs in through the auth object instead of the sign-in page, so a failure on that page can't
  // upset these tests. Waiting for the account row means callers start on a tab that already shows
  // the session.
  void bootSignedIn() {
    boot(QStringLiteral("en"));
    signInDirectly();
    openSettings();
    ASSERT_TRUE(waitShown(QStringLiteral("settingsAccountRow")));
  }
  // Clicks the `part`-th of `parts` equal segments of a segmented control.
  void clickSegment(const QString& name, int part, int parts) {
    // Scrolling comes first, because the scene position computed below is only right for where the
    // control ends up.
    reveal(name);
    QQuickItem* item = find(name);
    ASSERT_NE(item, nullptr);
    // The middle of the segment, with `part` counted from 0: of three parts, 0 lands at 1/6 of the
    // width, 1 at 3/6 and 2 at 5/6. The width is multiplied in before the division, which keeps it
    // in floating point; `part / parts` on its own would be cut to 0.
    const QPointF at =
        item->mapToScene(QPointF(item->width() * (2 * part + 1) / (2 * parts), item->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
    settle(10);
  }
  // Returns right after the confirming click, before the backend has answered. The caller waits
  // for the outcome it expects: the error text, or the sheet going away.
  void submitDeletion(const QString& password) {
    clickRow(QStringLiteral("deleteAccountRow"));
    ASSERT_TRUE(waitShown(QStringLiteral("deleteAccountSheet")));
    type(QStringLiteral("deletePasswordField"), password);
    clickRow(QStringLiteral("deleteConfirm"));
  }
  // The texts drawn inside `item`, its own included.
  static QStringList shownTexts(QQuickItem* item) {
    QStringList texts;
    // A hidden item hides its children too, so the whole branch is left out. A null item gives an
    // empty list, which lets a missing row fail the caller's comparison instead of crashing.
    if (item == nullptr || !item->isVisible()) {
      return texts;
    }
    // Items without a `text` property return an invalid variant and add nothing, while an empty
    // text still adds an empty string.
    if (const QVariant text = item->property("text"); text.isValid()) {
      texts << text.toString();
    }
    for (QQuickItem* child : item->childItems()) {
      texts << shownTexts(child);
    }
    return texts;
  }
  QString title(const QString& row) {
    QQuickItem* item = find(row);
    // The placeholder makes a missing row show up as a readable mismatch in the test output.
    return item != nullptr ? item->property("title").toString() : QStringLiteral("<missing>");
  }
};

TEST_F(SettingsScreen, AWrongPasswordKeepsTheDeleteDialogOpen) {
  bootSignedIn();
  submitDeletion(QStringLiteral("not it"));
  ASSERT_TRUE(waitShown(QStringLiteral("deleteError")));
  EXPECT_EQ(text("deleteError"), QStringLiteral("Wrong password."));
  EXPECT_NE(find(QStringLiteral("deleteConfirm")), nullptr) << "open, and no longer busy";
  EXPECT_TRUE(root().auth().signedIn());
}

TEST_F(SettingsScreen, TheRightPasswordDeletesTheAccountAndSaysSo) {
  bootSignedIn();
  submitDeletion(QString::fromLatin1(kPassword));
  ASSERT_TRUE(waitGone(QStringLiteral("deleteAccountSheet")));
  EXPECT_EQ(text("snackText"), QStringLiteral("Account deleted"));
  EXPECT_EQ(root().auth().status(), AuthStatus::guest);
  EXPECT_NE(find(QStringLiteral("signInRow")), nullptr);
}

TEST_F(SettingsScreen, SignOutAsksFirstAndOnlyTheRedButtonSignsOut) {
  bootSignedIn();
  clickRow(QStringLiteral("signOutRow"));
  clickRow(QStringLiteral("confirmCancel"));
  // The same row is clicked again below, so the first dialog has to be gone by then.
  ASSERT_TRUE(waitGone(QStringLiteral("confirmCancel")));
  EXPECT_TRUE(root().auth().signedIn());

  clickRow(QStringLiteral("signOutRow"));
  clickRow(QStringLiteral("confirmOk"));
  ASSERT_TRUE(waitShown(QStringLiteral("signInRow")));
  EXPECT_EQ(root().auth().status(), AuthStatus::guest);
  // The request may reach the backend after the guest row is shown, so the count is polled.
  // Exactly one also proves that the cancelled round sent nothing.
  EXPECT_TRUE(waitUntil([&] { return backend.count("POST", "/auth/logout") == 1; }));
}

TEST_F(SettingsScreen, TheLanguageControlRebuildsTheFrameInTheChosenLanguage) {
  boot(QStringLiteral("en"));
  openSettings();
  EXPECT_EQ(title("signInRow"), QStringLiteral("Sign in or sign up"));

  // The three segments are system, Russian and English, in that order.
  clickSegment(QStringLiteral("languageToggle"), 1, 3);
  EXPECT_EQ(root().prefs().language(), QStringLiteral("ru"));
  // The row is looked up again by name after each switch; an item pointer kept from before the
  // rebuild might no longer be valid.
  ASSERT_TRUE(waitShown(QStringLiteral("signInRow")));
  EXPECT_EQ(title("signInRow"), QStringLiteral("Войти или зарегистрироваться"));
  EXPECT_EQ(find(QStringLiteral("languageToggle"))->property("index").toInt(), 1);
  EXPECT_EQ(root().nav().index(), NavState::Tab::Settings) << "the tab survives the rebuild";

  clickSegment(QStringLiteral("languageToggle"), 2, 3);
  EXPECT_EQ(root().prefs().language(), QStringLiteral("en"));
  ASSERT_TRUE(waitShown(QStringLiteral("signInRow")));
  EXPECT_EQ(title("signInRow"), QStringLiteral("Sign in or sign up"));

  // "System" follows the system locale, Russian in these tests, and is stored as such.
  clickSegment(QStringLiteral("languageToggle"), 0, 3);
  EXPECT_EQ(root().prefs().language(), QStringLiteral("system"));
  ASSERT_TRUE(waitShown(QStringLiteral("signInRow")));
  EXPECT_EQ(L::lang(), AppLang::ru);
  EXPECT_EQ(title("signInRow"), QStringLiteral("Войти или зарегистрироваться"));
}

TEST_F(SettingsScreen, AboutRowsOpenTheirAddressesOutside) {
  boot(QStringLiteral("en"));
  openSettings();
  for (const char* row : {"supportRow", "privacyRow", "termsRow", "coreLogRow"}) {
    clickRow(QString::fromLatin1(row));
  }
  // Fatal, because the entries are indexed below. They stand in the order in which the loop
  // clicked the rows.
  ASSERT_EQ(opened.size(), 4u);
  const BuildSettings& build = BuildSettings::defaults();
  EXPECT_EQ(opened[0].toString().toStdString(), build.telegramOrigin + "/" + build.supportBot);
  EXPECT_EQ(opened[1].toString().toStdString(), build.siteOrigin + "/privacy.html");
  EXPECT_EQ(opened[2].toString().toStdString(), build.siteOrigin + "/terms.html");
  EXPECT_TRUE(opened[3].isLocalFile());
  EXPECT_TRUE(opened[3].toLocalFile().endsWith(QStringLiteral("/ZanviVPN/core.log")))
      << opened[3].toString().toStdString();
  // The row names the file as the system writes its paths.
  const QString path = QDir::toNativeSeparators(opened[3].toLocalFile());
  EXPECT_EQ(find(QStringLiteral("coreLogRow"))->property("subline").toString(), path);
  // What the row shows: Linux paths are case-sensitive, so the path keeps its case there.
#ifdef Q_OS_WIN
  const QString shownPath = path.toUpper();
#else
  const QString shownPath = path;
#endif
  // `subline` holds the path as it was set, while this checks what is drawn, which is in upper
  // case on Windows. Hence the search through the visible texts.
  EXPECT_TRUE(shownTexts(find(QStringLiteral("coreLogRow"))).contains(shownPath))
      << shownTexts(find(QStringLiteral("coreLogRow"))).join('\n').toStdString();
  EXPECT_EQ(text("versionText"), QStringLiteral("0.2.1 (6)"));
}

TEST_F(SettingsScreen, TheModeRowAsksTheHostForTheServiceStatus) {
  boot(QStringLiteral("en"));
  openSettings();
  // The preference is changed directly, not through the sheet, so this part tests only that the
  // row and its tag follow it.
  root().prefs().setDesktopTunnel(false);
  settle();
  EXPECT_EQ(find(QStringLiteral("protectionModeRow"))->property("subline").toString(),
            QStringLiteral("system proxy 127.0.0.1:20808 · no password"));
  EXPECT_EQ(text("modeTag"), QStringLiteral("proxy"));
  root().prefs().setDesktopTunnel(true);
  settle();
  EXPECT_EQ(find(QStringLiteral("protectionModeRow"))->property("subline").toString(),
            QStringLiteral("tunnel · all computer traffic"));
  EXPECT_EQ(text("modeTag"), QStringLiteral("tunnel"));

  clickRow(QStringLiteral("protectionModeRow"));
  // Exactly one call is accepted, so the two preference changes above must not have asked for the
  // status themselves.
  EXPECT_TRUE(waitUntil(
      [&] { return std::count(hostCalls.begin(), hostCalls.end(), "helper.status") == 1; }));
  EXPECT_TRUE(waitShown(QStringLiteral("modeSheet"))) << "the mode sheet opens with the status";
}

TEST_F(SettingsScreen, TheReferralSheetShowsTheLinkCopiesAndShares) {
  bootSignedIn();
  clickRow(QStringLiteral("inviteRow"));
  ASSERT_TRUE(waitShown(QStringLiteral("copyLinkButton")));
  const QString link = QString::fromStdString(BuildSettings::defaults().siteOrigin) +
                       "/dashboard-login.html?ref=FRIEND42";
  EXPECT_EQ(text("referralLink"), link);
  EXPECT_EQ(text("invitedCount"), QStringLiteral("3"));
  EXPECT_EQ(text("paidCount"), QStringLiteral("2"));
  EXPECT_EQ(text("daysEarnedCount"), QStringLiteral("14"));

  // The second press finds the button already reading "Copied" and must leave it that way.
  for (int press = 0; press < 2; ++press) {
    clickRow(QStringLiteral("copyLinkButton"));
    EXPECT_EQ(text("copyLinkButton"), QStringLiteral("Copied")) << "press " << press;
  }
  EXPECT_EQ(QGuiApplication::clipboard()->text(), link);

  clickRow(QStringLiteral("shareButton"));
  ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
  // The address is compared without its query, and the parameters are then read decoded, so the
  // test depends on neither their order nor their percent-encoding.
  EXPECT_EQ(opened[0].toString(QUrl::RemoveQuery).toStdString(),
            BuildSettings::defaults().telegramOrigin + "/share/url");
  const QUrlQuery query(opened[0]);
  EXPECT_EQ(query.queryItemValue("url", QUrl::FullyDecoded), link);
  EXPECT_EQ(query.queryItemValue("text", QUrl::FullyDecoded),
            QStringLiteral("I use Zanvi VPN — a fast no-logs VPN. Sign up with my link:"));
  // Showing the numbers, copying twice and sharing all work from a single fetch.
  EXPECT_EQ(backend.count("GET", "/referrals/me"), 1);
}

TEST_F(SettingsScreen, AFailedReferralFetchShowsTheNoteAndNoButtons) {
  bootSignedIn();
  // The failure has to be scripted before the click, since opening the sheet starts the fetch.
  backend.script("GET", "/referrals/me", {500, "{}"});
  clickRow(QStringLiteral("inviteRow"));
  ASSERT_TRUE(waitShown(QStringLiteral("referralError")));
  EXPECT_EQ(text("referralError"), QStringLiteral("Could not load the referral link"));
  EXPECT_EQ(find(QStringLiteral("copyLinkButton")), nullptr);
  EXPECT_EQ(find(QStringLiteral("shareButton")), nullptr);
}

TEST_F(SettingsScreen, FaqOpensOneQuestionAtATime) {
  boot(QStringLiteral("en"));
  openSettings();
  clickRow(QStringLiteral("faqRow"));
  ASSERT_TRUE(waitShown(QStringLiteral("route:/faq")));
  // Uses the found row without a null check; the loop below first asserts that rows 0 to 6 exist.
  auto isOpen = [&](int row) {
    return find(QStringLiteral("faqRow%1").arg(row))->property("open").toBool();
  };
  for (int row = 0; row < 7; ++row) {
    ASSERT_NE(find(QStringLiteral("faqRow%1").arg(row)), nullptr);
    EXPECT_FALSE(isOpen(row));
  }
  clickRow(QStringLiteral("faqRow0"));
  EXPECT_TRUE(isOpen(0));
  clickRow(QStringLiteral("faqRow1"));
  EXPECT_FALSE(isOpen(0)) << "opening a second question closes the first";
  EXPECT_TRUE(isOpen(1));
  // Clicking the open question closes it, so it is possible to have none open.
  clickRow(QStringLiteral("faqRow1"));
  EXPECT_FALSE(isOpen(1));
}

}  // namespace
}  // namespace zanvi::uitest
