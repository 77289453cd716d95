#include "gsettings.h"

#include <dlfcn.h>

#include <mutex>

namespace zanvi::os::gsettings {
namespace {

struct Gio {
  void* (*schemaSourceGetDefault)() = nullptr;
  void* (*schemaSourceLookup)(void*, const char*, int) = nullptr;
  void (*schemaUnref)(void*) = nullptr;
  void* (*settingsNew)(const char*) = nullptr;
  char* (*getString)(void*, const char*) = nullptr;
  int (*getInt)(void*, const char*) = nullptr;
  void* (*getUserValue)(void*, const char*) = nullptr;
  int (*setString)(void*, const char*, const char*) = nullptr;
  int (*setInt)(void*, const char*, int) = nullptr;
  void (*reset)(void*, const char*) = nullptr;
  void (*delay)(void*) = nullptr;
  void (*apply)(void*) = nullptr;
  void (*sync)() = nullptr;
  void (*variantUnref)(void*) = nullptr;
  void (*objectUnref)(void*) = nullptr;
  void (*free)(void*) = nullptr;
  bool loaded = false;
};

template <typename F>
bool bind(void* lib, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(lib, name));
  return out != nullptr;
}

const Gio& gio() {
  static Gio g;
  static std::once_flag once;
  std::call_once(once, [] {
    void* lib = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
      return;
    }
    g.loaded = bind(lib, "g_settings_schema_source_get_default", g.schemaSourceGetDefault) &&
               bind(lib, "g_settings_schema_source_lookup", g.schemaSourceLookup) &&
               bind(lib, "g_settings_schema_unref", g.schemaUnref) &&
               bind(lib, "g_settings_new", g.settingsNew) &&
               bind(lib, "g_settings_get_string", g.getString) &&
               bind(lib, "g_settings_get_int", g.getInt) &&
               bind(lib, "g_settings_get_user_value", g.getUserValue) &&
               bind(lib, "g_settings_set_string", g.setString) &&
               bind(lib, "g_settings_set_int", g.setInt) &&
               bind(lib, "g_settings_reset", g.reset) && bind(lib, "g_settings_delay", g.delay) &&
               bind(lib, "g_settings_apply", g.apply) && bind(lib, "g_settings_sync", g.sync) &&
               bind(lib, "g_variant_unref", g.variantUnref) &&
               bind(lib, "g_object_unref", g.objectUnref) && bind(lib, "g_free", g.free);
  });
  return g;
}

}  // namespace

bool schemaInstalled(const std::string& id) {
  const Gio& g = gio();
  if (!g.loaded) {
    return false;
  }
  void* source = g.schemaSourceGetDefault();
  if (source == nullptr) {
    return false;
  }
  void* schema = g.schemaSourceLookup(source, id.c_str(), 1);
  if (schema == nullptr) {
    return false;
  }
  g.schemaUnref(schema);
  return true;
}

Settings::Settings(const std::string& schemaId) : handle_(gio().settingsNew(schemaId.c_str())) {}

Settings::~Settings() {
  if (handle_ != nullptr) {
    gio().objectUnref(handle_);
  }
}

std::string Settings::getString(const char* key) const {
  char* raw = gio().getString(handle_, key);
  std::string out = raw != nullptr ? raw : "";
  gio().free(raw);
  return out;
}

int Settings::getInt(const char* key) const {
  return gio().getInt(handle_, key);
}

bool Settings::hasUserValue(const char* key) const {
  void* value = gio().getUserValue(handle_, key);
  if (value == nullptr) {
    return false;
  }
  gio().variantUnref(value);
  return true;
}

bool Settings::setString(const char* key, const std::string& value) {
  return gio().setString(handle_, key, value.c_str()) != 0;
}

bool Settings::setInt(const char* key, int value) {
  return gio().setInt(handle_, key, value) != 0;
}

void Settings::reset(const char* key) {
  gio().reset(handle_, key);
}

void Settings::delay() {
  gio().delay(handle_);
}

void Settings::apply() {
  gio().apply(handle_);
}

void sync() {
  if (gio().loaded) {
    gio().sync();
  }
}

}  // namespace zanvi::os::gsettings
