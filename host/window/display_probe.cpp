/*
 * Finds out whether a window could open by connecting to the display server's Unix socket, and
 * words the message for the user when it could not. missingDisplay reads the environment and hands
 * each display that is set to its own check, which builds the socket path for socketAccepts. The
 * connection is closed at once with nothing sent. On Windows the answer is always nullopt.
 */
#include "host/window/display_probe.h"

#include <cstdlib>
#include <string_view>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace zanvi::host {

namespace {

#ifndef _WIN32
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

bool socketAccepts(const std::string& path, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // An abstract name starts with a null byte: the address is zeroed, so skipping one byte leaves
  // it in place.
  const std::size_t offset = abstract ? 1 : 0;
  if (path.size() + offset >= sizeof(address.sun_path)) {
    return false;
  }
  path.copy(address.sun_path + offset, path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return false;
  }
  // Every byte counted here belongs to an abstract name, so the length stops at the last character
  // instead of covering the whole zero-padded array.
  const auto length =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  ::close(fd);
  return ok;
}

// ":N" or ":N.S" is a local X server listening on /tmp/.X11-unix/XN (or its abstract twin).
bool localX11Reachable(const std::string& display) {
  if (display.empty() || display[0] != ':') {
    return true;  // a remote or unusual display: left to Qt
  }
  // For ":1.0" the dot is at 2, so one character is taken: "1". For ":0" find returns npos and
  // substr stops at the end: "0".
  const std::string number = display.substr(1, display.find('.') - 1);
  const std::string path = "/tmp/.X11-unix/X" + number;
  return socketAccepts(path, false) || socketAccepts(path, true);
}

bool waylandReachable(const std::string& name) {
  // An absolute name is the socket path itself; any other is looked up under XDG_RUNTIME_DIR and
  // counts as unreachable without it.
  if (!name.empty() && name[0] == '/') {
    return socketAccepts(name, false);
  }
  const std::string runtime = env("XDG_RUNTIME_DIR");
  return !runtime.empty() && socketAccepts(runtime + "/" + name, false);
}
#endif

}  // namespace

std::optional<std::string> missingDisplay() {
#ifdef _WIN32
  return std::nullopt;
#else
  if (!env("QT_QPA_PLATFORM").empty()) {
    return std::nullopt;
  }
  const std::string wayland = env("WAYLAND_DISPLAY");
  const std::string x11 = env("DISPLAY");
  if (wayland.empty() && x11.empty()) {
    return "no graphical display: neither DISPLAY nor WAYLAND_DISPLAY is set. Start Zanvi VPN "
           "from a desktop session (or set QT_QPA_PLATFORM=offscreen for a headless run).";
  }
  // One answering display is enough, so a dead Wayland socket does not matter while X11 answers.
  if ((!wayland.empty() && waylandReachable(wayland)) || (!x11.empty() && localX11Reachable(x11))) {
    return std::nullopt;
  }
  return "the graphical display (" +
         (x11.empty() ? "WAYLAND_DISPLAY=" + wayland : "DISPLAY=" + x11) +
         ") does not answer. Start Zanvi VPN from a running desktop session.";
#endif
}

}  // namespace zanvi::host
