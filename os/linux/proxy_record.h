#pragma once

// What the GNOME proxy setting held before the client pointed it at itself,
// kept in a small file so that switching off, also by a later run after a
// crash or by the logon cleanup, puts exactly that back.
//
// One "key=value" line for each key that held a value the user had set, named
// as in org.gnome.system.proxy: "mode", "http.host", "http.port", "https.host",
// "https.port", "socks.host", "socks.port". A key without a line held its
// default. In a value a backslash is written "\\" and a line feed "\n"; lines
// starting with "#" are comments.

#include <map>
#include <string>

namespace zanvi::os {

using ProxyRecord = std::map<std::string, std::string>;

// Empty when the file is missing or unreadable.
ProxyRecord loadProxyRecord(const std::string& path);
// Replaces the file as a whole: written beside it, then renamed over it.
bool saveProxyRecord(const std::string& path, const ProxyRecord& record);

}  // namespace zanvi::os
