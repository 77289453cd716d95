#pragma once

// Loopback ports for tests: bind a socket to a port the system picks, or find
// one that is free (and therefore refuses connections) right now.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zanvi::testing {

// Binds `fd` to 127.0.0.1 on a free port and returns that port.
inline int bindLoopback(int fd) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  socklen_t len = sizeof sa;
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  return ntohs(sa.sin_port);
}

inline int freePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int port = bindLoopback(fd);
  close(fd);
  return port;
}

}  // namespace zanvi::testing
