// GNOME proxy settings through GSettings. A desktop without GIO or without the
// org.gnome.system.proxy schema simply reports "unsupported".
//
// Switching on keeps what it replaces in the record file; switching off puts
// that back key by key, and only where the setting still points at us: a user
// on "auto" with a PAC address gets "auto" back, and a proxy somebody set
// meanwhile stays as it is.

#include "os/system_proxy.h"

#include <unistd.h>

#include <charconv>
#include <string>

#include "gsettings.h"
#include "proxy_record.h"

namespace zanvi::os {
namespace {

using gsettings::Settings;

constexpr const char* kSchema = "org.gnome.system.proxy";
constexpr const char* kSchemes[] = {"http", "https", "socks"};

bool available() {
  if (!gsettings::schemaInstalled(kSchema)) {
    return false;
  }
  for (const char* scheme : kSchemes) {
    if (!gsettings::schemaInstalled(std::string(kSchema) + "." + scheme)) {
      return false;
    }
  }
  return true;
}

struct Endpoint {
  std::string host;
  int port = 0;
  bool operator==(const Endpoint&) const = default;
};

// "http=h:p;https=h:p;socks=h:p" → one endpoint per known scheme.
bool parseServer(std::string_view server, Endpoint (&out)[3]) {
  while (!server.empty()) {
    auto end = server.find(';');
    std::string_view part = server.substr(0, end);
    server = end == std::string_view::npos ? std::string_view{} : server.substr(end + 1);
    auto eq = part.find('=');
    auto colon = part.rfind(':');
    if (eq == std::string_view::npos || colon == std::string_view::npos || colon < eq) {
      return false;
    }
    std::string_view scheme = part.substr(0, eq);
    int port = 0;
    auto digits = part.substr(colon + 1);
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (ec != std::errc{} || ptr != digits.data() + digits.size() || port < 1 || port > 65535) {
      return false;
    }
    for (std::size_t i = 0; i < 3; ++i) {
      if (scheme == kSchemes[i]) {
        out[i] = Endpoint{std::string(part.substr(eq + 1, colon - eq - 1)), port};
      }
    }
  }
  return true;
}

// The root schema and its three scheme schemas, opened together.
class ProxySettings {
 public:
  ProxySettings()
      : root_(kSchema),
        schemes_{Settings(std::string(kSchema) + ".http"),
                 Settings(std::string(kSchema) + ".https"),
                 Settings(std::string(kSchema) + ".socks")} {}

  bool valid() const {
    return root_.valid() && schemes_[0].valid() && schemes_[1].valid() && schemes_[2].valid();
  }
  Settings& root() { return root_; }
  Settings& scheme(std::size_t i) { return schemes_[i]; }
  Endpoint endpoint(std::size_t i) const {
    return {schemes_[i].getString("host"), schemes_[i].getInt("port")};
  }
  // Whether scheme i still points at `target`.
  bool pointsAt(std::size_t i, const Endpoint (&target)[3]) const {
    return !target[i].host.empty() && endpoint(i) == target[i];
  }
  // Whether the proxy as a whole points at `target`: on, with every scheme there.
  bool allPointAt(const Endpoint (&target)[3]) const {
    return root_.getString("mode") == "manual" && pointsAt(0, target) && pointsAt(1, target) &&
           pointsAt(2, target);
  }

 private:
  Settings root_;
  Settings schemes_[3];
};

enum class Kind { text, number };

std::string recordKey(const char* scheme, const char* key) {
  return scheme == nullptr ? std::string(key) : std::string(scheme) + "." + key;
}

// Notes one key in `record` as the user had it (no line for a default). A key
// that already points at us is a leftover of an earlier run: what that run
// kept for it in `before` stays.
void keep(ProxyRecord& record, const ProxyRecord& before, const Settings& settings,
          const char* scheme, const char* key, Kind kind, bool ours) {
  const std::string name = recordKey(scheme, key);
  if (ours) {
    if (auto it = before.find(name); it != before.end()) {
      record[name] = it->second;
    }
    return;
  }
  if (settings.hasUserValue(key)) {
    record[name] =
        kind == Kind::number ? std::to_string(settings.getInt(key)) : settings.getString(key);
  }
}

// Puts one key back as `record` kept it, or back to its default. A kept value
// the setting refuses still ends our value: the key goes back to its default
// and the failure is reported.
bool putBack(const ProxyRecord& record, Settings& settings, const char* scheme, const char* key,
             Kind kind) {
  auto it = record.find(recordKey(scheme, key));
  if (it == record.end()) {
    settings.reset(key);
    return true;
  }
  const std::string& text = it->second;
  bool set = false;
  if (kind == Kind::text) {
    set = settings.setString(key, text);
  } else {
    int value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    set = ec == std::errc{} && ptr == text.data() + text.size() && settings.setInt(key, value);
  }
  if (!set) {
    settings.reset(key);
  }
  return set;
}

}  // namespace

ProxyOutcome readSystemProxy(SystemProxyState& out) {
  if (!available()) {
    return ProxyOutcome::unsupported;
  }
  ProxySettings settings;
  if (!settings.valid()) {
    return ProxyOutcome::failed;
  }
  out.enabled = settings.root().getString("mode") == "manual";
  out.server.clear();
  for (std::size_t i = 0; i < 3; ++i) {
    const Endpoint endpoint = settings.endpoint(i);
    if (endpoint.host.empty()) {
      continue;
    }
    if (!out.server.empty()) {
      out.server += ';';
    }
    out.server +=
        std::string(kSchemes[i]) + "=" + endpoint.host + ":" + std::to_string(endpoint.port);
  }
  return ProxyOutcome::ok;
}

ProxyOutcome enableSystemProxy(std::string_view server, const std::string& record) {
  if (!available()) {
    return ProxyOutcome::unsupported;
  }
  Endpoint ours[3];
  ProxySettings settings;
  if (!parseServer(server, ours) || !settings.valid()) {
    return ProxyOutcome::failed;
  }
  const ProxyRecord before = loadProxyRecord(record);
  ProxyRecord kept;
  keep(kept, before, settings.root(), nullptr, "mode", Kind::text, settings.allPointAt(ours));
  for (std::size_t i = 0; i < 3; ++i) {
    const bool mine = settings.pointsAt(i, ours);
    keep(kept, before, settings.scheme(i), kSchemes[i], "host", Kind::text, mine);
    keep(kept, before, settings.scheme(i), kSchemes[i], "port", Kind::number, mine);
  }
  // Without the record the user's setting could not be put back: leave it.
  if (!saveProxyRecord(record, kept)) {
    return ProxyOutcome::failed;
  }
  bool ok = true;
  for (std::size_t i = 0; i < 3; ++i) {
    // Every write reaches the desktop's settings daemon (or rewrites the key
    // file), so addresses that are already right are left alone.
    if (settings.pointsAt(i, ours)) {
      continue;
    }
    Settings& scheme = settings.scheme(i);
    scheme.delay();
    ok = scheme.setString("host", ours[i].host) && scheme.setInt("port", ours[i].port) && ok;
    scheme.apply();
  }
  // The mode goes last, so the proxy is never on with half-written addresses.
  ok = settings.root().setString("mode", "manual") && ok;
  gsettings::sync();
  return ok ? ProxyOutcome::ok : ProxyOutcome::failed;
}

ProxyOutcome disableSystemProxy(std::string_view server, const std::string& record) {
  if (!available()) {
    return ProxyOutcome::unsupported;
  }
  Endpoint ours[3];
  ProxySettings settings;
  if (!parseServer(server, ours) || !settings.valid()) {
    return ProxyOutcome::failed;
  }
  const ProxyRecord kept = loadProxyRecord(record);
  bool ok = true;
  // The mode goes first, so the proxy is never on with half-restored addresses.
  if (settings.allPointAt(ours)) {
    ok = putBack(kept, settings.root(), nullptr, "mode", Kind::text);
  }
  for (std::size_t i = 0; i < 3; ++i) {
    if (!settings.pointsAt(i, ours)) {
      continue;
    }
    Settings& scheme = settings.scheme(i);
    scheme.delay();
    ok = putBack(kept, scheme, kSchemes[i], "host", Kind::text) && ok;
    ok = putBack(kept, scheme, kSchemes[i], "port", Kind::number) && ok;
    scheme.apply();
  }
  gsettings::sync();
  if (ok) {
    unlink(record.c_str());
  }
  return ok ? ProxyOutcome::ok : ProxyOutcome::failed;
}

}  // namespace zanvi::os
