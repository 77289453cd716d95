/*
 * Stores a map of settings as a small text file of key=value lines and reads it back. Saving
 * escapes each value so that it stays on one line; loading splits the lines and undoes the
 * escaping. A save writes a neighbouring temporary file and renames it, so a failed write leaves
 * the earlier record in place.
 */
#include "proxy_record.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "os/private_file.h"

namespace zanvi::os {
namespace {

std::string escape(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string unescape(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Pairs are taken left to right, so an escaped backslash followed by a plain n is not mistaken
    // for a line feed. A lone backslash at the end is kept.
    if (value[i] == '\\' && i + 1 < value.size()) {
      ++i;
      out += value[i] == 'n' ? '\n' : value[i];
    } else {
      out += value[i];
    }
  }
  return out;
}

}  // namespace

ProxyRecord loadProxyRecord(const std::string& path) {
  ProxyRecord record;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) {
      continue;
    }
    // Split at the first '=', so "a=b=c" gives key "a" and value "b=c".
    record[line.substr(0, eq)] = unescape(std::string_view(line).substr(eq + 1));
  }
  return record;
}

bool saveProxyRecord(const std::string& path, const ProxyRecord& record) {
  std::ostringstream text;
  text << "# The GNOME proxy setting before Zanvi VPN pointed it at itself; put back when the "
          "client switches it off.\n";
  for (const auto& [key, value] : record) {
    text << key << '=' << escape(value) << '\n';
  }
  const std::string temp = path + ".tmp";
  if (!writePrivateFile(temp, text.str())) {
    std::remove(temp.c_str());
    return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace zanvi::os
