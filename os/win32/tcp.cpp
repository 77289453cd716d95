// Winsock 2.2: a short blocking exchange with a local port, and a timed
// non-blocking connect measured with the performance counter.

#include <winsock2.h>
#include <ws2tcpip.h>

#include "os/tcp.h"

#include <utility>

#ifdef _MSC_VER
#pragma comment(lib, "ws2_32.lib")
#endif

namespace zanvi::os {

namespace {

// Marks a stream that owns nothing; the destructor and move assignment close any other value.
constexpr auto kNoSocket = static_cast<std::uintptr_t>(INVALID_SOCKET);

}  // namespace

// The static initialiser runs once even when several threads make the first call together; the
// others wait for its result.
bool ensureSockets() {
  // Started once; a failed start is remembered and never retried.
  static const bool started = [] {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

// The source is left at kNoSocket, so only one of the two objects closes the socket.
TcpStream::TcpStream(TcpStream&& other) noexcept
    : socket_(std::exchange(other.socket_, kNoSocket)) {}

TcpStream& TcpStream::operator=(TcpStream&& other) noexcept {
  // Without this test a self-move would close the stream's own socket and then keep the dead
  // value.
  if (this != &other) {
    if (socket_ != kNoSocket) {
      ::closesocket(static_cast<SOCKET>(socket_));
    }
    socket_ = std::exchange(other.socket_, kNoSocket);
  }
  return *this;
}

TcpStream::~TcpStream() {
  if (socket_ != kNoSocket) {
    ::closesocket(static_cast<SOCKET>(socket_));
  }
}

std::optional<TcpStream> TcpStream::connectIpv4(std::string_view address, int port,
                                                std::chrono::milliseconds ioLimit) {
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = ::htons(static_cast<u_short>(port));
  const std::string text(address);
  // Winsock must be started before inet_pton can work. The port was already narrowed to 16 bits
  // above, but an out-of-range one leaves here before the target is used. Only numeric IPv4 text
  // passes; host names are not resolved.
  if (!ensureSockets() || port < 1 || port > 65535 ||
      ::inet_pton(AF_INET, text.c_str(), &target.sin_addr) != 1) {
    return std::nullopt;
  }
  TcpStream stream;
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    return std::nullopt;
  }
  // Stored before connecting, so a failed connect closes the socket through the stream's
  // destructor.
  stream.socket_ = static_cast<std::uintptr_t>(s);
  // Winsock reads a zero timeout as no limit at all, so zero and negative limits become 1 ms.
  const DWORD limit = ioLimit.count() <= 0 ? 1 : static_cast<DWORD>(ioLimit.count());
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
  ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
  if (::connect(s, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
    return std::nullopt;
  }
  return stream;
}

// May send less than given, both from the clamp to the int range and from the socket itself, so
// the caller must go on from the returned count. Failures, the send timeout included, give -1.
long TcpStream::send(std::string_view data) {
  const int size = data.size() > 0x7fffffff ? 0x7fffffff : static_cast<int>(data.size());
  const int sent = ::send(static_cast<SOCKET>(socket_), data.data(), size, 0);
  return sent == SOCKET_ERROR ? -1 : sent;
}

// Zero for a non-empty buffer means the peer closed its side; errors and the receive timeout give
// -1.
long TcpStream::receive(char* buffer, std::size_t size) {
  const int wanted = size > 0x7fffffff ? 0x7fffffff : static_cast<int>(size);
  const int got = ::recv(static_cast<SOCKET>(socket_), buffer, wanted, 0);
  return got == SOCKET_ERROR ? -1 : got;
}

// Keeps the resolver's order and mixes IPv4 and IPv6 entries. A failed lookup gives an empty list.
std::vector<TcpAddress> resolveTcp(const std::string& host, int port) {
  std::vector<TcpAddress> out;
  if (!ensureSockets()) {
    return out;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* list = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0) {
    return out;
  }
  for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
    TcpAddress entry;
    entry.family = a->ai_family;
    entry.socketType = a->ai_socktype;
    entry.protocol = a->ai_protocol;
    const auto* bytes = reinterpret_cast<const unsigned char*>(a->ai_addr);
    // The raw socket address is copied with its own length, as IPv4 and IPv6 sizes differ and the
    // list is freed below.
    entry.address.assign(bytes, bytes + a->ai_addrlen);
    out.push_back(std::move(entry));
  }
  ::freeaddrinfo(list);
  return out;
}

// Does not start Winsock itself: it relies on an earlier ensureSockets, such as the one in
// resolveTcp.
std::optional<std::chrono::nanoseconds> timedConnect(const TcpAddress& address,
                                                     std::chrono::milliseconds limit) {
  LARGE_INTEGER frequency{};
  ::QueryPerformanceFrequency(&frequency);
  const SOCKET s = ::socket(address.family, address.socketType, address.protocol);
  if (s == INVALID_SOCKET) {
    return std::nullopt;
  }
  u_long nonBlocking = 1;
  ::ioctlsocket(s, FIONBIO, &nonBlocking);
  LARGE_INTEGER start{};
  ::QueryPerformanceCounter(&start);
  bool connected = ::connect(s, reinterpret_cast<const sockaddr*>(address.address.data()),
                             static_cast<int>(address.address.size())) == 0;
  // Would-block means the connect is under way; any other error is final and skips the wait.
  if (!connected && ::WSAGetLastError() == WSAEWOULDBLOCK) {
    const long long ms = limit.count() < 0 ? 0 : limit.count();
    // 2500 ms becomes 2 s and 500000 microseconds; the microsecond part stays below one second.
    timeval wait{static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)};
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    // Winsock reports a failed connect in the exception set, so a refusal ends the wait early
    // instead of using up the limit.
    FD_SET(s, &failed);
    int error = 0;
    int length = sizeof error;
    connected =
        ::select(0, nullptr, &writable, &failed, &wait) > 0 && FD_ISSET(s, &writable) &&
        ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 &&
        error == 0;
  }
  LARGE_INTEGER end{};
  ::QueryPerformanceCounter(&end);
  ::closesocket(s);
  if (!connected) {
    return std::nullopt;
  }
  if (frequency.QuadPart < 1) {
    return std::chrono::nanoseconds{0};
  }
  // Whole counts to nanoseconds without overflow for any realistic interval.
  const long long ticks = end.QuadPart - start.QuadPart;
  // Splitting off whole seconds keeps the multiplication small. At 10000000 counts a second,
  // 25000000 ticks give 2 s and a rest of 5000000, which adds 500000000 ns.
  const long long seconds = ticks / frequency.QuadPart;
  const long long rest = ticks % frequency.QuadPart;
  return std::chrono::nanoseconds{seconds * 1000000000LL +
                                  rest * 1000000000LL / frequency.QuadPart};
}

}  // namespace zanvi::os
