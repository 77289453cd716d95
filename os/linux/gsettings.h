#pragma once

// GIO's GSettings, loaded at run time so the programs do not depend on it. Only
// what the proxy setting needs: string and integer keys, whether the user set a
// key or it holds its default, and the wait until writes have reached the
// backend (dconf writes through a daemon and would be lost at exit otherwise).

#include <optional>
#include <string>

namespace zanvi::os::gsettings {

// False without GIO or without the schema. g_settings_new() aborts the process
// on an unknown schema, so every schema is checked here first.
bool schemaInstalled(const std::string& id);

class Settings {
 public:
  // Only for a schema that schemaInstalled() confirmed.
  explicit Settings(const std::string& schemaId);
  ~Settings();
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  bool valid() const { return handle_ != nullptr; }
  std::string getString(const char* key) const;
  int getInt(const char* key) const;
  // False while the key holds its default.
  bool hasUserValue(const char* key) const;
  bool setString(const char* key, const std::string& value);
  bool setInt(const char* key, int value);
  // Back to the default, dropping the user's value.
  void reset(const char* key);
  // Collects the following changes into one write by apply().
  void delay();
  void apply();

 private:
  void* handle_ = nullptr;
};

// Blocks until every write of this process has reached the backend.
void sync();

}  // namespace zanvi::os::gsettings
