#pragma once

// Per-user data folders and path comparison.
// Windows: %LOCALAPPDATA%\ZanviVPN and %APPDATA%\ZanviVPN; paths compare
// without regard to case. Linux: $XDG_DATA_HOME/ZanviVPN (default
// ~/.local/share) and $XDG_CONFIG_HOME/ZanviVPN (default ~/.config); paths
// compare exactly.

#include <string>
#include <string_view>

namespace zanvi::os {

// Both create the folder (with missing parents, errors ignored) each time
// they are asked and fall back to "." when the base folder is unknown.
std::string localDataFolder();
std::string roamingDataFolder();

// The folder part of a path: the text before its last separator, "." if none.
std::string parentFolder(std::string_view path);
// Joins a folder and a file name with the platform's separator.
std::string joinPath(std::string_view folder, std::string_view name);
bool samePath(std::string_view a, std::string_view b);

}  // namespace zanvi::os
