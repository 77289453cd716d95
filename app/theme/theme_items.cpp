/*
 * Makes the theme usable from QML: the font files go into the font database, then four item types
 * and one singleton are registered for import as Zanvi 1.0. Registration has to run before any QML
 * that imports these types is loaded.
 */
#include "app/theme/theme_items.h"

#include <QFontDatabase>
#include <QStringList>
#include <QtQml>

#include "app/core/diagnostics.h"
#include "app/theme/edge_glow.h"
#include "app/theme/flood_surface.h"
#include "app/theme/key_focus.h"
#include "app/theme/mascot.h"
#include "app/theme/pixel_logo.h"

namespace zanvi {

void loadThemeFonts() {
  static const QStringList kFonts = {
      "Oswald_400Regular.ttf",        "Oswald_500Medium.ttf",        "Oswald_700Bold.ttf",
      "IBMPlexSans_400Regular.ttf",   "IBMPlexSans_500Medium.ttf",   "IBMPlexSans_600SemiBold.ttf",
      "JetBrainsMono_400Regular.ttf", "JetBrainsMono_500Medium.ttf", "JetBrainsMono_700Bold.ttf"};
  for (const QString& file : kFonts) {
    // A negative id marks a failure, which costs only that face: the remaining files are still
    // loaded.
    if (QFontDatabase::addApplicationFont(QStringLiteral(":/zanvi/app/assets/fonts/") + file) < 0) {
      diagnostic(QStringLiteral("font unavailable: ") + file);
    }
  }
}

void registerThemeItems() {
  loadThemeFonts();
  qmlRegisterType<FloodSurface>("Zanvi", 1, 0, "FloodSurface");
  qmlRegisterType<EdgeGlow>("Zanvi", 1, 0, "EdgeGlow");
  qmlRegisterType<Mascot>("Zanvi", 1, 0, "Mascot");
  qmlRegisterType<PixelLogo>("Zanvi", 1, 0, "PixelLogo");
  // The object is created without a parent because the QML engine takes ownership of what the
  // factory returns.
  qmlRegisterSingletonType<KeyFocus>(
      "Zanvi", 1, 0, "KeyFocus", [](QQmlEngine*, QJSEngine*) -> QObject* { return new KeyFocus; });
}

}  // namespace zanvi
