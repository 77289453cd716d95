// Run-once-at-logon through an XDG autostart entry.

#include "os/run_once.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace zanvi::os {
namespace {

// A relative XDG_CONFIG_HOME is ignored and HOME decides instead. With neither usable the result
// is empty, which entryPath hands on as an empty path and the functions below answer with false.
std::string configHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    return xdg;
  }
  const char* home = std::getenv("HOME");
  return home != nullptr && home[0] != '\0' ? std::string(home) + "/.config" : std::string();
}

std::string entryPath(std::string_view entry) {
  std::string base = configHome();
  if (base.empty()) {
    return {};
  }
  return base + "/autostart/" + std::string(entry) + ".desktop";
}

// Quoting of one Exec argument, then the escaping every desktop-entry string
// value gets: the program path is the user's and may hold any character.
std::string execArgument(const std::string& arg) {
  std::string quoted = "\"";
  for (char c : arg) {
    // Inside double quotes these four characters need a backslash before them.
    if (c == '"' || c == '`' || c == '$' || c == '\\') {
      quoted += '\\';
    }
    // A percent sign starts a field code in Exec, so a literal one is doubled: "50%" is written
    // "50%%".
    if (c == '%') {
      quoted += '%';
    }
    quoted += c;
  }
  quoted += '"';
  // The second pass works on the quoted text, backslashes added above included: a "$" becomes "\$"
  // and then "\\$", and a single backslash ends up as four.
  std::string escaped;
  for (char c : quoted) {
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '\n') {
      escaped += "\\n";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace

bool setRunOnce(std::string_view entry, const std::string& program,
                const std::vector<std::string>& arguments) {
  std::string path = entryPath(entry);
  if (path.empty()) {
    return false;
  }
  std::string folder = path.substr(0, path.rfind('/'));
  // mkdir makes one level at a time, so the parent comes first. The results are not checked
  // because existing folders fail too; a folder that is really missing shows when the file can't
  // be opened.
  mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0700);
  mkdir(folder.c_str(), 0700);
  std::string exec = execArgument(program);
  for (const auto& arg : arguments) {
    exec += ' ' + execArgument(arg);
  }
  std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Zanvi VPN proxy cleanup\n"
           "Exec="
        << exec
        << "\n"
           "NoDisplay=true\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
    // Flushing before the rename brings out write errors while the old entry is still in place. A
    // failed open is caught here as well.
    if (!out.flush()) {
      unlink(temp.c_str());
      return false;
    }
  }
  return rename(temp.c_str(), path.c_str()) == 0;
}

bool deleteRunOnce(std::string_view entry) {
  std::string path = entryPath(entry);
  return !path.empty() && unlink(path.c_str()) == 0;
}

bool runOnceExists(std::string_view entry) {
  std::string path = entryPath(entry);
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

}  // namespace zanvi::os
