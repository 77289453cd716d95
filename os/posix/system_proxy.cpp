// GNOME proxy settings through GIO's GSettings. GIO is loaded at run time so
// the programs do not depend on it: a desktop without GIO or without the
// org.gnome.system.proxy schema simply reports "unsupported".

#include "os/system_proxy.h"

#include <dlfcn.h>

#include <charconv>
#include <mutex>
#include <string>
#include <vector>

namespace zanvi::os {
namespace {

using GSettingsPtr = void*;

// Filled once by gio(). A failed load can leave some pointers null, so none may be called until
// loaded has been seen to be true.
struct Gio {
  void* (*schemaSourceGetDefault)() = nullptr;
  void* (*schemaSourceLookup)(void*, const char*, int) = nullptr;
  void (*schemaUnref)(void*) = nullptr;
  GSettingsPtr (*settingsNew)(const char*) = nullptr;
  char* (*getString)(GSettingsPtr, const char*) = nullptr;
  int (*getInt)(GSettingsPtr, const char*) = nullptr;
  int (*setString)(GSettingsPtr, const char*, const char*) = nullptr;
  int (*setInt)(GSettingsPtr, const char*, int) = nullptr;
  void (*delay)(GSettingsPtr) = nullptr;
  void (*apply)(GSettingsPtr) = nullptr;
  void (*sync)() = nullptr;
  void (*objectUnref)(void*) = nullptr;
  void (*free)(void*) = nullptr;
  // True only when every symbol above was found; a partial set counts as no GIO at all.
  bool loaded = false;
};

// F is deduced from the field, so dlsym's untyped result takes that field's signature. The
// compiler cannot check the signature against the library.
template <typename F>
bool bind(void* lib, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(lib, name));
  return out != nullptr;
}

// The first caller loads the library while concurrent callers wait in call_once. The outcome is
// kept for the life of the process, a failure included. The library is never closed, because the
// pointers in g lead into it.
const Gio& gio() {
  static Gio g;
  static std::once_flag once;
  std::call_once(once, [] {
    void* lib = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
      return;
    }
    // The chain stops at the first missing symbol and leaves loaded false.
    g.loaded = bind(lib, "g_settings_schema_source_get_default", g.schemaSourceGetDefault) &&
               bind(lib, "g_settings_schema_source_lookup", g.schemaSourceLookup) &&
               bind(lib, "g_settings_schema_unref", g.schemaUnref) &&
               bind(lib, "g_settings_new", g.settingsNew) &&
               bind(lib, "g_settings_get_string", g.getString) &&
               bind(lib, "g_settings_get_int", g.getInt) &&
               bind(lib, "g_settings_set_string", g.setString) &&
               bind(lib, "g_settings_set_int", g.setInt) &&
               bind(lib, "g_settings_delay", g.delay) && bind(lib, "g_settings_apply", g.apply) &&
               bind(lib, "g_settings_sync", g.sync) && bind(lib, "g_object_unref", g.objectUnref) &&
               bind(lib, "g_free", g.free);
  });
  return g;
}

constexpr const char* kSchema = "org.gnome.system.proxy";
// The order matters: parseServer() stores the endpoint of kSchemes[i] in out[i] and
// writeSystemProxy() reads it back by the same index. Another scheme also means changing each
// literal 3.
constexpr const char* kSchemes[] = {"http", "https", "socks"};

// g_settings_new() aborts the process on an unknown schema, so every schema
// is looked up first.
bool schemaInstalled(const Gio& g, const std::string& id) {
  void* source = g.schemaSourceGetDefault();
  if (source == nullptr) {
    return false;
  }
  // The 1 makes the lookup search parent sources too. A found schema comes back as a new
  // reference, which is dropped below because only its existence matters.
  void* schema = g.schemaSourceLookup(source, id.c_str(), 1);
  if (schema == nullptr) {
    return false;
  }
  g.schemaUnref(schema);
  return true;
}

// Owns one GSettings reference, released once because copying is deleted. The id must have passed
// schemaInstalled() first, and the other methods need valid() to be true.
class Settings {
 public:
  Settings(const Gio& g, const std::string& id) : g_(g), s_(g.settingsNew(id.c_str())) {}
  ~Settings() {
    if (s_ != nullptr) {
      g_.objectUnref(s_);
    }
  }
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  bool valid() const { return s_ != nullptr; }
  std::string getString(const char* key) const {
    // GSettings returns a newly allocated string, so it is copied and then released with GLib's
    // own free, which accepts null.
    char* raw = g_.getString(s_, key);
    std::string out = raw != nullptr ? raw : "";
    g_.free(raw);
    return out;
  }
  int getInt(const char* key) const { return g_.getInt(s_, key); }
  bool setString(const char* key, const std::string& v) {
    return g_.setString(s_, key, v.c_str()) != 0;
  }
  bool setInt(const char* key, int v) { return g_.setInt(s_, key, v) != 0; }
  // Collects the following changes into one write by apply().
  void delay() { g_.delay(s_); }
  void apply() { g_.apply(s_); }

 private:
  const Gio& g_;
  GSettingsPtr s_;
};

// Demands the root schema and all three child schemas up front, since reading and writing create a
// Settings object for each of them.
ProxyOutcome available(const Gio& g) {
  if (!g.loaded) {
    return ProxyOutcome::unsupported;
  }
  if (!schemaInstalled(g, kSchema)) {
    return ProxyOutcome::unsupported;
  }
  for (const char* scheme : kSchemes) {
    if (!schemaInstalled(g, std::string(kSchema) + "." + scheme)) {
      return ProxyOutcome::unsupported;
    }
  }
  return ProxyOutcome::ok;
}

struct Endpoint {
  std::string host;
  int port = 0;
};

// "http=h:p;https=h:p;socks=h:p" → one endpoint per known scheme.
bool parseServer(std::string_view server, Endpoint (&out)[3]) {
  // Each pass cuts one entry off the front. Empty input returns true with the endpoints untouched,
  // and a trailing ';' is accepted, but an empty entry between two others fails for lack of '='.
  while (!server.empty()) {
    auto end = server.find(';');
    std::string_view part = server.substr(0, end);
    server = end == std::string_view::npos ? std::string_view{} : server.substr(end + 1);
    auto eq = part.find('=');
    // The last colon starts the port, so a host may contain colons: "http=[::1]:8080" has eq 4 and
    // colon 10, giving host "[::1]" and port 8080.
    auto colon = part.rfind(':');
    if (eq == std::string_view::npos || colon == std::string_view::npos || colon < eq) {
      return false;
    }
    std::string_view scheme = part.substr(0, eq);
    int port = 0;
    auto digits = part.substr(colon + 1);
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // The pointer check rejects trailing text: "80x" parses as 80 but stops before the 'x'. Empty
    // digits fail through ec.
    if (ec != std::errc{} || ptr != digits.data() + digits.size() || port < 1 || port > 65535) {
      return false;
    }
    // A well-formed entry with an unknown scheme is ignored, and a repeated scheme overwrites the
    // earlier one.
    for (std::size_t i = 0; i < 3; ++i) {
      if (scheme == kSchemes[i]) {
        out[i] = Endpoint{std::string(part.substr(eq + 1, colon - eq - 1)), port};
      }
    }
  }
  return true;
}

}  // namespace

// Only the mode "manual" counts as enabled; automatic configuration reads as off. Addresses are
// collected in either case, so out.server can be filled while out.enabled is false.
ProxyOutcome readSystemProxy(SystemProxyState& out) {
  const Gio& g = gio();
  if (auto a = available(g); a != ProxyOutcome::ok) {
    return a;
  }
  Settings root(g, kSchema);
  if (!root.valid()) {
    return ProxyOutcome::failed;
  }
  out.enabled = root.getString("mode") == "manual";
  out.server.clear();
  for (const char* scheme : kSchemes) {
    Settings child(g, std::string(kSchema) + "." + scheme);
    if (!child.valid()) {
      return ProxyOutcome::failed;
    }
    std::string host = child.getString("host");
    // Schemes without a host are left out, so the result lists just the configured ones, in the
    // form parseServer() accepts.
    if (host.empty()) {
      continue;
    }
    if (!out.server.empty()) {
      out.server += ';';
    }
    out.server += std::string(scheme) + "=" + host + ":" + std::to_string(child.getInt("port"));
  }
  return ProxyOutcome::ok;
}

// Switching off changes only the mode: the stored addresses stay and server is not looked at.
ProxyOutcome writeSystemProxy(bool on, std::string_view server) {
  const Gio& g = gio();
  if (auto a = available(g); a != ProxyOutcome::ok) {
    return a;
  }
  bool ok = true;
  if (on) {
    // A scheme missing from server keeps host "" and port 0, so the loop below clears its old
    // address instead of leaving it active.
    Endpoint endpoints[3];
    if (!parseServer(server, endpoints)) {
      return ProxyOutcome::failed;
    }
    for (std::size_t i = 0; i < 3; ++i) {
      Settings child(g, std::string(kSchema) + "." + kSchemes[i]);
      if (!child.valid()) {
        ok = false;
        continue;
      }
      // Every write reaches the desktop's settings daemon (or rewrites the
      // key file), so addresses that are already right are left alone.
      if (child.getString("host") == endpoints[i].host &&
          child.getInt("port") == endpoints[i].port) {
        continue;
      }
      // Holds back host and port until apply(), so that they are sent as one change.
      child.delay();
      // ok stands last so that an earlier scheme's failure does not short-circuit the writes for
      // this one.
      ok = child.setString("host", endpoints[i].host) && child.setInt("port", endpoints[i].port) &&
           ok;
      child.apply();
    }
  }
  // The mode goes last, so the proxy is never on with half-written addresses.
  Settings root(g, kSchema);
  ok = root.valid() && root.setString("mode", on ? "manual" : "none") && ok;
  // GSettings writes are asynchronous; without this wait a short-lived program could exit before
  // they are carried out.
  g.sync();
  return ok ? ProxyOutcome::ok : ProxyOutcome::failed;
}

}  // namespace zanvi::os
