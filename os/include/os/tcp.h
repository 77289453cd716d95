#pragma once

// The TCP needs of the host: a short blocking exchange with a local port and
// a timed connect to each address of a name.
// Windows: Winsock 2.2 started once per process. Linux: BSD sockets.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zanvi::os {

// Starts the socket library once per process and remembers the answer.
bool ensureSockets();

class TcpStream {
 public:
  TcpStream(TcpStream&& other) noexcept;
  TcpStream& operator=(TcpStream&& other) noexcept;
  TcpStream(const TcpStream&) = delete;
  TcpStream& operator=(const TcpStream&) = delete;
  ~TcpStream();

  // Blocking connect to an IPv4 address; every later send and receive waits
  // at most `ioLimit`.
  static std::optional<TcpStream> connectIpv4(std::string_view address, int port,
                                              std::chrono::milliseconds ioLimit);
  // One send: bytes sent, or -1.
  long send(std::string_view data);
  // One receive: bytes received, 0 when the peer closed, -1 on error or time-out.
  long receive(char* buffer, std::size_t size);

 private:
  TcpStream() = default;
#ifdef _WIN32
  std::uintptr_t socket_ = ~std::uintptr_t{0};
#else
  int fd_ = -1;
#endif
};

// One resolved stream address (family, type, protocol and the socket address).
struct TcpAddress {
  int family = 0;
  int socketType = 0;
  int protocol = 0;
  std::vector<unsigned char> address;
};

// Resolves `host` (name or numeric, any family) for TCP to `port`, in the
// resolver's order; empty on failure.
std::vector<TcpAddress> resolveTcp(const std::string& host, int port);

// Connects without blocking and waits up to `limit` for the connection;
// returns the time the connect took, or nullopt when it failed or timed out.
std::optional<std::chrono::nanoseconds> timedConnect(const TcpAddress& address,
                                                     std::chrono::milliseconds limit);

}  // namespace zanvi::os
