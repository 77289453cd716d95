/*
 * Carries a signal out of its handler: onSignal writes a byte to one end of a socket pair, and the
 * notifier on the other end wakes the event loop, which emits ending. On Windows the class does
 * nothing.
 */
#include "host/window/session_end.h"

#include <QSocketNotifier>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <csignal>
#endif

namespace zanvi::host {

#ifndef _WIN32
namespace {

int wakeFds[2] = {-1, -1};

void onSignal(int) {
  const char byte = 1;
  // Only an async-signal-safe write here; the UI thread does the work.
  [[maybe_unused]] auto written = ::write(wakeFds[0], &byte, 1);
}

}  // namespace

SessionEnd::SessionEnd(QObject* parent) : QObject(parent) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, wakeFds) != 0) {
    return;
  }
  notifier_ = new QSocketNotifier(wakeFds[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char buffer[16];
    // Emptied first, or the notifier would fire again; signals arriving close together may yield
    // one ending.
    while (::read(wakeFds[1], buffer, sizeof buffer) > 0) {
    }
    emit ending();
  });
  // Installed last, so the handler never runs before the socket pair exists.
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
}

SessionEnd::~SessionEnd() {
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
}
#else
SessionEnd::SessionEnd(QObject* parent) : QObject(parent) {}
SessionEnd::~SessionEnd() = default;
#endif

}  // namespace zanvi::host
