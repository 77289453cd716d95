#pragma once

namespace zanvi {

// Registers the drawn theme items (FloodSurface, EdgeGlow, Mascot, PixelLogo) and the KeyFocus
// helpers under the QML module "Zanvi" and loads the three type faces. Once per process.
void registerThemeItems();
// Loads the bundled Oswald, IBM Plex Sans and JetBrains Mono faces into the font database.
void loadThemeFonts();

}  // namespace zanvi
