// Renders the home screen and the shell in every connection state, then every other screen,
// page and sheet, as a guest and signed in, wide, at the smallest window and narrow, Russian
// and English, to PNG files for review. Also paints the program icon from the pixel logo.
//
// Usage: ui_screenshot_tour OUTPUT_FOLDER [--icon ICON_PNG]

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QTest>

#include <cstdio>

#include "app/core/storage/app_prefs.h"
#include "app/core/vpn/vpn_service.h"
#include "app/features/auth/auth_state.h"
#include "app/features/shell/nav_state.h"
#include "app/theme/pixel_logo.h"
#include "fixtures/mock-backend/mock_backend.h"
#include "ui_session.h"

namespace {

using namespace std::chrono_literals;
using zanvi::uitest::UiSession;

struct Layout {
  const char* name;
  int width;
  int height;
};
// The window's first size, the smallest one the host allows, and a narrow one.
constexpr Layout kLayouts[] = {{"wide", 1280, 720}, {"minimum", 880, 620}, {"narrow", 430, 880}};

bool save(UiSession& ui, const QString& folder, const QString& name) {
  QTest::qWait(900);  // colour changes and floods (760 ms) run on real time; let them land
  ui.settle(10);
  const QImage image = ui.window()->grabWindow();
  const QString path = folder + "/" + name + ".png";
  if (image.isNull() || !image.save(path)) {
    std::fprintf(stderr, "screenshot-tour: could not write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

zanvi::VpnServerInfo ownKey() {
  zanvi::VpnServerInfo key;
  key.id = QStringLiteral("custom-tour");
  key.country = QStringLiteral("203.0.113.7:443");
  key.countryCode = QStringLiteral("VL");
  key.city = QStringLiteral("Домашний сервер в Амстердаме для всей семьи");
  key.protocol = QStringLiteral("VLESS · REALITY");
  key.link = QStringLiteral(
      "vless://0b0a5c1e-5e5e-4a4a-9c9c-2f2f2f2f2f2f@203.0.113.7:443?security=none#office");
  return key;
}

// One language: ready, connecting, connected and failed, each wide and narrow, and the shell
// on another tab.
bool tour(const QString& folder, const QString& language) {
  bool ok = true;
  for (const Layout& layout : kLayouts) {
    UiSession ui;
    if (!ui.boot(language)) {
      return false;
    }
    ui.resize(layout.width, layout.height);
    const QString prefix = language + "-" + layout.name + "-";
    ok &= save(ui, folder, prefix + "1-ready");
    // From here on with the effects on: the mascot, the floods and the edge glow.
    ui.root().prefs().setAnimations(true);
    ui.root().prefs().setEdgeGlow(true);
    ui.click(QStringLiteral("mainButton"));
    ok &= save(ui, folder, prefix + "2-guest-sheet");
    ui.click(QStringLiteral("sheetChoice_demo"));
    ui.advance(700ms);
    ok &= save(ui, folder, prefix + "3-connecting");
    ui.advance(6000ms);
    ok &= save(ui, folder, prefix + "4-connected");
    ui.root().nav().go(zanvi::NavState::Tab::Servers);
    ok &= save(ui, folder, prefix + "5-shell-servers");
    ui.root().nav().go(zanvi::NavState::Tab::Home);
    ui.click(QStringLiteral("mainButton"));
    ui.advance(2000ms);

    // An own key whose check has passed: the subline ends with the exit address.
    const zanvi::VpnServerInfo key = ownKey();
    [[maybe_unused]] auto own = ui.root().vpn().connect(
        zanvi::ConnectRequest{.server = key, .link = key.link, .tunnelPreference = false});
    ui.advance(3000ms, 200ms);
    ok &= save(ui, folder, prefix + "4b-connected-own-key");
    [[maybe_unused]] auto off = ui.root().vpn().disconnect();
    ui.advance(2000ms, 200ms);

    // A failure that names a file: its path keeps its case in the capitals.
    ui.connectErrorCode = "core_start_failed";
    ui.connectErrorMessage =
        "/opt/ZanviVPN/zanvivpn-core не найден рядом с приложением — переустановите пакет "
        "zanvivpn.";
    [[maybe_unused]] auto task = ui.root().vpn().connect(
        zanvi::ConnectRequest{.server = key, .link = key.link, .tunnelPreference = false});
    ui.advance(8000ms, 200ms);
    ok &= save(ui, folder, prefix + "6-failed");

    // Started while the kill switch's block is in force: the blocked state, found at start.
    UiSession blocked;
    blocked.hostAnswer = [](const zanvi::channel::MethodCall& call,
                            zanvi::channel::MethodResult& result) {
      if (call.method != "killswitch.status") {
        return false;
      }
      result.success(zanvi::channel::Value(true));
      return true;
    };
    blocked.killSwitch = true;
    if (!blocked.boot(language)) {
      return false;
    }
    blocked.resize(layout.width, layout.height);
    blocked.settle(20);
    ok &= save(blocked, folder, prefix + "7-blocked");
  }
  return ok;
}

// Calls a function of the QML item named `item` (the frame, the dialog host).
void callQml(UiSession& ui, const QString& item, const char* function,
             const QVariantList& arguments = {}) {
  QQuickItem* target = ui.find(item);
  if (target == nullptr) {
    std::fprintf(stderr, "screenshot-tour: no %s\n", qPrintable(item));
    return;
  }
  switch (arguments.size()) {
    case 0:
      QMetaObject::invokeMethod(target, function);
      break;
    case 1:
      QMetaObject::invokeMethod(target, function, Q_ARG(QVariant, arguments[0]));
      break;
    default:
      QMetaObject::invokeMethod(target, function, Q_ARG(QVariant, arguments[0]),
                                Q_ARG(QVariant, arguments[1]));
      break;
  }
  ui.settle(10);
}

// Links the screens open go to this object: the tour never starts a browser.
std::unique_ptr<QObject> swallowLinks(UiSession& ui) {
  QQmlComponent component(ui.root().engine());
  component.setData("import QtQuick\nQtObject { function open(url: url) {} }", QUrl());
  std::unique_ptr<QObject> sink(component.create());
  for (const char* scheme : {"http", "https", "tg", "file", "mailto"}) {
    QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), sink.get(), "open");
  }
  return sink;
}

void closeSheet(UiSession& ui) {
  callQml(ui, QStringLiteral("dialogHost"), "closeSheet", {QVariant()});
}

// Every other screen, page and sheet in one language and layout: first as a guest, then
// signed in against a stand-in backend.
bool tourScreens(const QString& folder, const QString& language, const Layout& layout) {
  zanvi::testing::MockBackend backend;
  backend.addUser("tour@example.com", "secret-pass-1");
  backend.setVpnLink(
      "nl-ams-1",
      "vless://0b0a5c1e-5e5e-4a4a-9c9c-2f2f2f2f2f2f@203.0.113.9:443?security=none#nl-ams-1");
  UiSession ui;
  ui.backendBaseUrl = backend.baseUrl();
  if (!ui.boot(language)) {
    return false;
  }
  ui.resize(layout.width, layout.height);
  const auto links = swallowLinks(ui);
  const QString prefix = language + "-" + layout.name + "-";
  bool ok = true;
  auto& nav = ui.root().nav();

  nav.go(zanvi::NavState::Tab::Servers);
  ui.settle(20);
  ok &= save(ui, folder, prefix + "7-servers");
  ui.click(QStringLiteral("showKey:nl-ams-1"));
  ok &= save(ui, folder, prefix + "8-link-sheet-guest");
  closeSheet(ui);

  if (layout.width < 600) {
    ui.click(QStringLiteral("ownKeysButton"));
  } else {
    nav.go(zanvi::NavState::Tab::Keys);
  }
  ui.settle(20);
  if (QQuickItem* input = ui.find(QStringLiteral("keyInput"))) {
    input->setProperty("text", QStringLiteral("vless://0b0a5c1e-5e5e-4a4a-9c9c-2f2f2f2f2f2f@"
                                              "203.0.113.7:443?security=none#office\n"
                                              "trojan://secret@[2001:db8::1]:10443#home-v6"));
    ui.click(QStringLiteral("keyImport"));
    ui.settle(20);
  }
  ok &= save(ui, folder, prefix + "9-keys");
  // A paste of 2 MB: refused, and the status line says why.
  QGuiApplication::clipboard()->setText(QString(2 * 1024 * 1024, QLatin1Char('a')));
  ui.click(QStringLiteral("keyPaste"));
  ui.settle(20);
  ok &= save(ui, folder, prefix + "9b-keys-too-long");
  if (layout.width < 600) {
    callQml(ui, QStringLiteral("frame"), "popRoute");
  }

  nav.go(zanvi::NavState::Tab::Plans);
  ui.settle(20);
  ok &= save(ui, folder, prefix + "10-plans");
  ui.click(QStringLiteral("periodChip0"));
  ok &= save(ui, folder, prefix + "11-plans-days");

  nav.go(zanvi::NavState::Tab::Settings);
  ui.settle(20);
  ok &= save(ui, folder, prefix + "12-settings-guest");
  // The VPN section with the kill switch on, its local-network row beside it.
  ui.root().prefs().setKillSwitch(true);
  if (QQuickItem* row = ui.find(QStringLiteral("killSwitchSwitch"))) {
    row->forceActiveFocus(Qt::TabFocusReason);
  }
  ui.settle(20);
  ok &= save(ui, folder, prefix + "12-settings-kill-switch");
  ui.root().prefs().setKillSwitch(false);
  // Below the fold in a small window: pressed from the keyboard, which scrolls it into view.
  if (QQuickItem* row = ui.find(QStringLiteral("protectionModeRow"))) {
    row->forceActiveFocus();
    ui.key(Qt::Key_Return, Qt::NoModifier);
  }
  ui.settle(20);
  ok &= save(ui, folder, prefix + "13-mode-sheet");
  closeSheet(ui);

  int page = 14;
  for (const char* route : {"/login", "/register", "/forgot-password", "/faq"}) {
    callQml(ui, QStringLiteral("frame"), "pushRoute", {QString::fromLatin1(route), -1});
    const QString name = QString::fromLatin1(route + 1);
    ok &= save(ui, folder, prefix + QString::number(page++) + "-" + name);
    if (name == QLatin1String("login")) {
      ui.click(QStringLiteral("telegramButton"));
      ui.settle(20);
      ok &= save(ui, folder, prefix + QString::number(page++) + "-telegram-sheet");
      closeSheet(ui);
    }
    callQml(ui, QStringLiteral("frame"), "popRoute");
  }

  QCoro::waitFor(ui.root().auth().loginWithEmail(QStringLiteral("tour@example.com"),
                                                 QStringLiteral("secret-pass-1")));
  ui.settle(20);
  ok &= save(ui, folder, prefix + QString::number(page++) + "-settings-signed-in");
  ui.click(QStringLiteral("inviteRow"));
  ui.settle(20);
  ok &= save(ui, folder, prefix + QString::number(page++) + "-referral-sheet");
  closeSheet(ui);
  ui.click(QStringLiteral("deleteAccountRow"));
  ok &= save(ui, folder, prefix + QString::number(page++) + "-delete-dialog");
  closeSheet(ui);
  nav.go(zanvi::NavState::Tab::Plans);
  ok &= save(ui, folder, prefix + QString::number(page++) + "-plans-signed-in");
  nav.go(zanvi::NavState::Tab::Servers);
  ui.click(QStringLiteral("showKey:nl-ams-1"));
  ui.settle(20);
  ok &= save(ui, folder, prefix + QString::number(page++) + "-link-sheet");
  closeSheet(ui);
  for (const char* scheme : {"http", "https", "tg", "file", "mailto"}) {
    QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
  }
  return ok;
}

bool paintIcon(const QString& path) {
  QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  const qreal height = 236;
  const qreal width = height * zanvi::PixelLogo::kColumns / zanvi::PixelLogo::kRows;
  painter.translate((256 - width) / 2, (256 - height) / 2);
  zanvi::PixelLogo::paintMark(&painter, height);
  painter.end();
  return image.save(path);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments().mid(1);
  if (args.isEmpty()) {
    std::fprintf(stderr, "usage: ui_screenshot_tour OUTPUT_FOLDER [--icon ICON_PNG]\n");
    return 2;
  }
  const int iconAt = args.indexOf(QStringLiteral("--icon"));
  if (iconAt >= 0) {
    if (iconAt + 1 >= args.size() || !paintIcon(args[iconAt + 1])) {
      std::fprintf(stderr, "screenshot-tour: could not write the icon\n");
      return 1;
    }
  }
  const QString folder = args.first();
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "screenshot-tour: cannot create %s\n", qPrintable(folder));
    return 1;
  }
  bool ok = true;
  for (const QString& language : {QStringLiteral("ru"), QStringLiteral("en")}) {
    ok &= tour(folder, language);
    for (const Layout& layout : kLayouts) {
      ok &= tourScreens(folder, language, layout);
    }
  }
  return ok ? 0 : 1;
}
