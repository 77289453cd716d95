/*
 * Derives the per-user data and configuration folders from the environment, creating them on the
 * way, and offers plain string helpers for paths. A base is picked first and its levels are then
 * made, so merely asking for a folder touches the disk.
 */
#include "os/folders.h"

#include <sys/stat.h>

#include <cstdlib>

namespace zanvi::os {
namespace {

// A relative value counts as unset; without an absolute HOME either, the result is empty.
std::string xdgFolder(const char* variable, const char* fallbackUnderHome) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') {
    return value;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    return {};
  }
  return std::string(home) + "/" + fallbackUnderHome;
}

std::string appFolderUnder(const std::string& base) {
  if (base.empty()) {
    return ".";
  }
  // The XDG base folder itself may not exist yet on a fresh account.
  for (std::size_t slash = base.find('/', 1); slash != std::string::npos;
       slash = base.find('/', slash + 1)) {
    // For /home/u/.config this makes /home, then /home/u; a level that already exists just fails
    // with EEXIST.
    mkdir(base.substr(0, slash).c_str(), 0700);
  }
  mkdir(base.c_str(), 0700);
  std::string folder = base + "/ZanviVPN";
  mkdir(folder.c_str(), 0700);
  return folder;
}

}  // namespace

std::string localDataFolder() {
  return appFolderUnder(xdgFolder("XDG_DATA_HOME", ".local/share"));
}

std::string roamingDataFolder() {
  return appFolderUnder(xdgFolder("XDG_CONFIG_HOME", ".config"));
}

std::string parentFolder(std::string_view path) {
  auto cut = path.find_last_of('/');
  return cut == std::string_view::npos ? "." : std::string(path.substr(0, cut));
}

std::string joinPath(std::string_view folder, std::string_view name) {
  std::string out(folder);
  out += '/';
  out += name;
  return out;
}

// Compares bytes only: /a//b and /a/b differ.
bool samePath(std::string_view a, std::string_view b) {
  return a == b;
}

}  // namespace zanvi::os
