#pragma once

// A loopback listener for the Winsock and real-core tests.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>
#include <thread>
#include <vector>

#include "os/tcp.h"

namespace zanvi::test {

// A loopback listener on a port the system picks; it answers one client with
// `chunks` (sent separately) and keeps the request it read.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::vector<std::string> chunks = {}) {
    os::ensureSockets();
    listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ::ntohs(address.sin_port);
    ::listen(listener_, 4);
    if (!chunks.empty()) {
      thread_ = std::thread([this, chunks = std::move(chunks)] { serve(chunks); });
    }
  }
  ~ScriptedServer() {
    ::closesocket(listener_);
    if (thread_.joinable()) {
      thread_.join();
    }
  }
  int port() const { return port_; }
  const std::string& request() const { return request_; }

 private:
  void serve(const std::vector<std::string>& chunks) {
    const SOCKET client = ::accept(listener_, nullptr, nullptr);
    if (client == INVALID_SOCKET) {
      return;
    }
    char buffer[1024];
    const int got = ::recv(client, buffer, sizeof buffer, 0);
    request_.assign(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
    for (const auto& chunk : chunks) {
      ::send(client, chunk.data(), static_cast<int>(chunk.size()), 0);
      ::Sleep(20);
    }
    ::closesocket(client);
  }

  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::string request_;
  std::thread thread_;
};

}  // namespace zanvi::test
