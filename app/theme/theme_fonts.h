#pragma once

namespace zanvi {

// Loads the bundled Oswald, IBM Plex Sans and JetBrains Mono faces into the font database.
void loadThemeFonts();

}  // namespace zanvi
