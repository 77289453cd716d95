// The system bench's web site behind the VPN server: listens on ADDRESS:PORT (in the server's
// own network namespace, which nothing else reaches), answers every request with TEXT and
// prints one line per request, "PEER REQUEST-LINE", on standard output. Runs until killed.
// "/cdn-cgi/trace" answers as a trace page does: "ip=PEER" and "loc=" lines, so that a
// caller learns the address the site saw. ADDRESS may be IPv4 or IPv6. The socket work is
// the stand-in core's.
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
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  char text[INET6_ADDRSTRLEN] = {};
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) {
    return text;
  }
  if (peer.ss_family == AF_INET6) {
    ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&peer)->sin6_addr, text, sizeof text);
  } else {
    ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&peer)->sin_addr, text, sizeof text);
  }
  return text;
}

std::string answer(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

void serve(int fd) {
  std::string head;
  std::string rest;
  zanvi::fakecore::readHttpHeader(fd, head, rest);
  const std::string peer = peerOf(fd);
  const std::string line = head.substr(0, head.find("\r\n"));
  const bool trace = line.starts_with("GET /cdn-cgi/trace ");
  zanvi::fakecore::sendAll(fd, trace ? answer("ip=" + peer + "\nloc=ZZ\n") : reply);
  const std::lock_guard lock(printing);
  std::cout << peer << ' ' << line << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: http_target ADDRESS PORT TEXT\n";
    return 2;
  }
  reply = answer(std::string(argv[3]) + "\n");
  const int listener = zanvi::fakecore::listenTcp(argv[1], std::atoi(argv[2]));
  if (listener < 0) {
    std::perror("http_target: listen");
    return 1;
  }
  zanvi::fakecore::acceptForever(listener, serve);
}
