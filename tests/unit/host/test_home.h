#pragma once

// A private home for host tests: temporary HOME and XDG folders, GSettings on
// its keyfile backend, and a bin folder first on PATH where a test places
// scripted stand-ins for systemctl and pkexec. Installed before main() runs,
// because GIO fixes its settings backend and folders at first use.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace zanvi::testing {

class TestHome {
 public:
  static TestHome& instance() {
    static TestHome home;
    return home;
  }

  const std::string& root() const { return root_; }
  std::string configHome() const { return root_ + "/config"; }
  std::string bin() const { return root_ + "/bin"; }
  std::string autostartEntry() const {
    return configHome() + "/autostart/zanvivpn-clear-proxy.desktop";
  }
  std::string keyfile() const { return configHome() + "/glib-2.0/settings/keyfile"; }

  // A scripted command on PATH: prints `output` and exits with `code`.
  void script(const std::string& name, const std::string& output, int code) const {
    const std::string outputPath = root_ + "/" + name + ".out";
    std::ofstream(outputPath, std::ios::trunc) << output;
    shellScript(name, "cat '" + outputPath + "'\nexit " + std::to_string(code));
  }
  // A command on PATH that runs the shell lines `body`.
  void shellScript(const std::string& name, const std::string& body) const {
    std::string path = bin() + "/" + name;
    std::ofstream(path, std::ios::trunc) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
  }
  void removeScript(const std::string& name) const { std::filesystem::remove(bin() + "/" + name); }

 private:
  TestHome() {
    char pattern[] = "/tmp/zanvi-host-test-XXXXXX";
    root_ = mkdtemp(pattern);
    for (const char* sub : {"/config", "/data", "/runtime", "/bin"}) {
      std::filesystem::create_directories(root_ + sub);
    }
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", configHome().c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root_ + "/runtime").c_str(), 1);
    setenv("GSETTINGS_BACKEND", "keyfile", 1);
    const char* path = std::getenv("PATH");
    std::string newPath = bin() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
    setenv("PATH", newPath.c_str(), 1);
  }
  ~TestHome() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::string root_;
};

// Installs the home at load time, before any test or GIO call.
inline const bool kTestHomeInstalled = (TestHome::instance(), true);

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace zanvi::testing
