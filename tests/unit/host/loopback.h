#pragma once

// Loopback ports for tests: bind a socket to a port the system picks, or find
// one that is free (and therefore refuses connections) right now.

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace zanvi::testing {

#ifdef _WIN32
using SocketFd = SOCKET;
using SocketLength = int;
inline void closeSocket(SocketFd fd) {
  closesocket(fd);
}
// Winsock works only once started; the first socket starts it for the process.
inline SocketFd tcpSocket() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started ? ::socket(AF_INET, SOCK_STREAM, 0) : INVALID_SOCKET;
}
#else
using SocketFd = int;
using SocketLength = socklen_t;
inline void closeSocket(SocketFd fd) {
  ::close(fd);
}
inline SocketFd tcpSocket() {
  return ::socket(AF_INET, SOCK_STREAM, 0);
}
#endif

// Binds `fd` to 127.0.0.1 on a free port and returns that port.
inline int bindLoopback(SocketFd fd) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  SocketLength len = sizeof sa;
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  return ntohs(sa.sin_port);
}

inline int freePort() {
  const SocketFd fd = tcpSocket();
  const int port = bindLoopback(fd);
  closeSocket(fd);
  return port;
}

}  // namespace zanvi::testing
