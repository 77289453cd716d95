// The system bench's web site behind the VPN server: listens on ADDRESS:PORT (in the server's
// own network namespace, which nothing else reaches), answers every request with TEXT and
// prints one line per request, "PEER REQUEST-LINE", on standard output. Runs until killed.
// The socket work is the stand-in core's.
//   http_target ADDRESS PORT TEXT

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

#include "fixtures/fake-core/net.h"

namespace {

std::string reply;  // set once before the first connection
std::mutex printing;

std::string peerOf(int fd) {
  sockaddr_in peer{};
  socklen_t size = sizeof peer;
  char text[INET_ADDRSTRLEN] = {};
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0) {
    ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
  }
  return text;
}

void serve(int fd) {
  std::string head;
  std::string rest;
  zanvi::fakecore::readHttpHeader(fd, head, rest);
  zanvi::fakecore::sendAll(fd, reply);
  const std::lock_guard lock(printing);
  std::cout << peerOf(fd) << ' ' << head.substr(0, head.find("\r\n")) << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: http_target ADDRESS PORT TEXT\n";
    return 2;
  }
  const std::string body = std::string(argv[3]) + "\n";
  reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
          std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  const int listener = zanvi::fakecore::listenTcp(argv[1], std::atoi(argv[2]));
  if (listener < 0) {
    std::perror("http_target: listen");
    return 1;
  }
  zanvi::fakecore::acceptForever(listener, serve);
}
