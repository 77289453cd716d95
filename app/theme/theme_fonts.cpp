/*
 * Adds nine font files, three weights for each of three families, from the Qt resources to the
 * font database. A negative id means that a file failed; it is reported by name and the loop goes
 * on.
 */
#include "app/theme/theme_fonts.h"

#include <QFontDatabase>
#include <QStringList>

#include "app/core/diagnostics.h"

namespace zanvi {

void loadThemeFonts() {
  static const QStringList kFonts = {
      "Oswald_400Regular.ttf",        "Oswald_500Medium.ttf",        "Oswald_700Bold.ttf",
      "IBMPlexSans_400Regular.ttf",   "IBMPlexSans_500Medium.ttf",   "IBMPlexSans_600SemiBold.ttf",
      "JetBrainsMono_400Regular.ttf", "JetBrainsMono_500Medium.ttf", "JetBrainsMono_700Bold.ttf"};
  for (const QString& file : kFonts) {
    if (QFontDatabase::addApplicationFont(QStringLiteral(":/zanvi/app/assets/fonts/") + file) < 0) {
      diagnostic(QStringLiteral("font unavailable: ") + file);
    }
  }
}

}  // namespace zanvi
