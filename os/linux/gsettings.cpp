/*
 * Reaches GIO's settings functions through pointers bound on first use, and wraps one settings
 * object in a class that owns it. The table of pointers is shared by the whole process and does
 * not change once filled. Callers go through the schema check first: it copes with an absent
 * library, while the class methods call through the table unchecked.
 */
#include "gsettings.h"

#include "os/shared_library.h"

namespace zanvi::os::gsettings {
namespace {

// GLib's object types are all plain void* here and gboolean is int. The compiler cannot compare
// these signatures with GIO's own, so each must match the C function bound to it.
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

const Gio& gio() {
  // Initialised once, even when several threads arrive together. The && chain stops at the first
  // symbol not found, leaving the later pointers null and loaded false.
  static const Gio g = [] {
    Gio t;
    SharedLibrary lib("libgio-2.0.so.0");
    t.loaded = lib.bind("g_settings_schema_source_get_default", t.schemaSourceGetDefault) &&
               lib.bind("g_settings_schema_source_lookup", t.schemaSourceLookup) &&
               lib.bind("g_settings_schema_unref", t.schemaUnref) &&
               lib.bind("g_settings_new", t.settingsNew) &&
               lib.bind("g_settings_get_string", t.getString) &&
               lib.bind("g_settings_get_int", t.getInt) &&
               lib.bind("g_settings_get_user_value", t.getUserValue) &&
               lib.bind("g_settings_set_string", t.setString) &&
               lib.bind("g_settings_set_int", t.setInt) && lib.bind("g_settings_reset", t.reset) &&
               lib.bind("g_settings_delay", t.delay) && lib.bind("g_settings_apply", t.apply) &&
               lib.bind("g_settings_sync", t.sync) && lib.bind("g_variant_unref", t.variantUnref) &&
               lib.bind("g_object_unref", t.objectUnref) && lib.bind("g_free", t.free);
    return t;
  }();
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
  // The 1 asks for a recursive lookup, which also searches the parent sources. The default source
  // is borrowed, but the schema found is a reference of our own and has to be released.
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
  // GIO hands over an allocated string, so it is freed once copied; g_free() accepts null.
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
  // The value returned is a new reference, needed only to tell set from unset.
  gio().variantUnref(value);
  return true;
}

// False when the key is not writable.
bool Settings::setString(const char* key, const std::string& value) {
  return gio().setString(handle_, key, value.c_str()) != 0;
}

bool Settings::setInt(const char* key, int value) {
  return gio().setInt(handle_, key, value) != 0;
}

void Settings::reset(const char* key) {
  gio().reset(handle_, key);
}

// From here on, writes stay inside this object until apply(); destroying it earlier drops them.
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
