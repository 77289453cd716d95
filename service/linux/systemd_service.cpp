// Running as the systemd unit: readiness through the notify socket, SIGTERM as
// the stop event.

#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "os/process_info.h"
#include "service/exit_codes.h"
#include "service/service_control.h"
#include "service/service_run.h"

namespace zanvi::service {

namespace {

// The sd_notify protocol: one datagram to $NOTIFY_SOCKET ('@' = abstract name).
void notifySystemd(const char* state) {
  const char* socketPath = std::getenv("NOTIFY_SOCKET");
  if (socketPath == nullptr || socketPath[0] == '\0') {
    return;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t length = std::strlen(socketPath);
  if (length >= sizeof address.sun_path) {
    return;
  }
  std::memcpy(address.sun_path, socketPath, length);
  if (address.sun_path[0] == '@') {
    address.sun_path[0] = '\0';
  }
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return;
  }
  ::sendto(fd, state, std::strlen(state), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address),
           static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length));
  ::close(fd);
}

}  // namespace

bool startedByServiceManager() {
  const char* invocation = std::getenv("INVOCATION_ID");
  return invocation != nullptr && invocation[0] != '\0';
}

int runAsService() {
  // Stop signals are taken by one thread; block them before any other starts.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGHUP);
  ::pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  // Never freed: detached connection workers may still look at it while the
  // process ends.
  const ServicePaths paths = ServicePaths::forProgram(os::currentExecutablePath());
  auto* state = new ServiceState(paths, SystemInternetBlock(paths.coreProgram));
  std::thread([state, stopSignals] {
    int signal = 0;
    while (::sigwait(&stopSignals, &signal) != 0) {
    }
    notifySystemd("STOPPING=1");
    state->stop.set();
  }).detach();

  runServiceBody(*state, [] { notifySystemd("READY=1"); });
  return kExitOk;
}

}  // namespace zanvi::service
