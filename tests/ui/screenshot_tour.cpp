// Renders the home screen and the shell in every connection state, wide and narrow, Russian
// and English, to PNG files for review. Also paints the program icon from the pixel logo.
//
// Usage: ui_screenshot_tour OUTPUT_FOLDER [--icon ICON_PNG]

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cstdio>

#include "app/core/storage/app_prefs.h"
#include "app/core/vpn/desktop_vless_service.h"
#include "app/features/shell/nav_state.h"
#include "app/theme/pixel_logo.h"
#include "ui_session.h"

namespace {

using namespace std::chrono_literals;
using zanvi::uitest::UiSession;

struct Layout {
  const char* name;
  int width;
  int height;
};
constexpr Layout kLayouts[] = {{"wide", 1280, 720}, {"narrow", 430, 880}};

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
  key.city = QStringLiteral("office");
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
    ui.root().nav().go(zanvi::NavState::kServers);
    ok &= save(ui, folder, prefix + "5-shell-servers");
    ui.root().nav().go(zanvi::NavState::kHome);
    ui.click(QStringLiteral("mainButton"));
    ui.advance(2000ms);

    ui.connectErrorCode = "core_start_failed";
    ui.connectErrorMessage = "Ядро не запустилось: порт 20808 занят";
    auto& vpn = static_cast<zanvi::DesktopVlessService&>(ui.root().vpn());
    vpn.tunnelPreference = false;
    const zanvi::VpnServerInfo key = ownKey();
    [[maybe_unused]] auto task = vpn.connect(key, key.link);
    ui.advance(8000ms, 200ms);
    ok &= save(ui, folder, prefix + "6-failed");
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
  }
  return ok ? 0 : 1;
}
