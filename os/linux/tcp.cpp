/*
 * Provides a blocking IPv4 stream with time limits, name resolution into plain address copies, and
 * a timed connection attempt. The stream owns its descriptor: moving hands it over and leaves -1
 * behind, and the destructor closes what is left. resolveTcp keeps family, socket type, protocol
 * and raw address together, which is just what timedConnect needs to open a matching socket.
 */
#include "os/tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace zanvi::os {

// Sockets need no process-wide start-up on Linux.
bool ensureSockets() {
  return true;
}

TcpStream::TcpStream(TcpStream&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TcpStream& TcpStream::operator=(TcpStream&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) {
      close(fd_);
    }
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

TcpStream::~TcpStream() {
  if (fd_ >= 0) {
    close(fd_);
  }
}

std::optional<TcpStream> TcpStream::connectIpv4(std::string_view address, int port,
                                                std::chrono::milliseconds ioLimit) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  std::string text(address);
  // inet_pton takes only a dotted IPv4 address, so a host name is refused here without any lookup.
  if (port < 1 || port > 65535 || inet_pton(AF_INET, text.c_str(), &sa.sin_addr) != 1) {
    return std::nullopt;
  }
  TcpStream stream;
  stream.fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (stream.fd_ < 0) {
    return std::nullopt;
  }
  // Splits the limit into seconds and microseconds: 2500 ms gives 2 and 500000. A limit of zero
  // would mean no timeout at all to the socket.
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ioLimit.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ioLimit.count() % 1000) * 1000);
  setsockopt(stream.fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  // On Linux the send timeout also bounds the blocking connect below, so it has to be set first.
  setsockopt(stream.fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  int rc = 0;
  do {
    rc = ::connect(stream.fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // The descriptor is already in stream, whose destructor closes it on this way out.
    return std::nullopt;
  }
  return stream;
}

long TcpStream::send(std::string_view data) {
  // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
  // could end the process. Fewer bytes than asked may be sent, so the caller must look at the
  // count.
  ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
  return n < 0 ? -1 : static_cast<long>(n);
}

long TcpStream::receive(char* buffer, std::size_t size) {
  ssize_t n = 0;
  do {
    n = recv(fd_, buffer, size, 0);
  } while (n < 0 && errno == EINTR);
  // Zero means the peer has closed its side; -1 covers errors and an expired receive timeout
  // alike.
  return n < 0 ? -1 : static_cast<long>(n);
}

std::vector<TcpAddress> resolveTcp(const std::string& host, int port) {
  std::vector<TcpAddress> out;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* list = nullptr;
  std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0) {
    return out;
  }
  for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
    TcpAddress entry;
    entry.family = a->ai_family;
    entry.socketType = a->ai_socktype;
    entry.protocol = a->ai_protocol;
    auto* bytes = reinterpret_cast<const unsigned char*>(a->ai_addr);
    // The bytes are copied because freeaddrinfo below releases the whole list, and the length
    // differs between IPv4 and IPv6.
    entry.address.assign(bytes, bytes + a->ai_addrlen);
    out.push_back(std::move(entry));
  }
  freeaddrinfo(list);
  return out;
}

std::optional<std::chrono::nanoseconds> timedConnect(const TcpAddress& address,
                                                     std::chrono::milliseconds limit) {
  // Non-blocking, so connect returns at once and poll can apply the limit.
  int fd =
      socket(address.family, address.socketType | SOCK_CLOEXEC | SOCK_NONBLOCK, address.protocol);
  if (fd < 0) {
    return std::nullopt;
  }
  const auto start = std::chrono::steady_clock::now();
  std::optional<std::chrono::nanoseconds> elapsed;
  int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(address.address.data()),
                     static_cast<socklen_t>(address.address.size()));
  if (rc == 0) {
    elapsed = std::chrono::steady_clock::now() - start;
  } else if (errno == EINPROGRESS) {
    // A negative limit would mean "forever" to poll(); treat it as no wait.
    int waitMs = limit.count() < 0 ? 0 : static_cast<int>(limit.count());
    pollfd p{fd, POLLOUT, 0};
    int ready = 0;
    do {
      ready = poll(&p, 1, waitMs);
    } while (ready < 0 && errno == EINTR);
    int error = 0;
    socklen_t len = sizeof error;
    // A refused connection can make the socket writable too, so only SO_ERROR tells whether the
    // connect succeeded. The time is taken after that check, and a failure leaves elapsed empty.
    if (ready > 0 && (p.revents & POLLOUT) != 0 &&
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0) {
      elapsed = std::chrono::steady_clock::now() - start;
    }
  }
  close(fd);
  return elapsed;
}

}  // namespace zanvi::os
