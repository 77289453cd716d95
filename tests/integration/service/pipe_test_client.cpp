// A scriptable pipe client for the service tests, copied beside the service
// as "zanvivpn" (trusted) or elsewhere (refused). Commands on standard input,
// one per line, results on standard output:
//   send HEX   -> SENT | SENDFAIL
//   read MS    -> MSG HEX | TIMEOUT | CLOSED | TOOLONG | FAILED
//   shutdown   -> SHUT | SHUTFAIL: stops sending, keeps reading (half-close)
//   quit       -> exits, closing the connection
// Messages travel hex-encoded so newlines and UTF-8 pass untouched.

#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "integration/service/hex.h"
#include "os/message_pipe.h"

namespace {

// The connection is this program's only socket; PipeConnection has no
// half-close of its own, as the named pipe on Windows has none.
bool shutDownSending() {
  for (int fd = 3; fd < 1024; ++fd) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode)) {
      return ::shutdown(fd, SHUT_WR) == 0;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  using zanvi::os::PipeConnection;
  using zanvi::test::fromHex;
  using zanvi::test::toHex;
  if (argc != 2) {
    std::cerr << "usage: zanvivpn SOCKET\n";
    return 1;
  }
  auto pipe = PipeConnection::connect(argv[1]);
  if (!pipe) {
    std::cout << "NOCONNECT" << std::endl;
    return 2;
  }
  std::cout << "CONNECTED" << std::endl;
  std::string command;
  std::string argument;
  while (std::cin >> command) {
    if (command == "quit") {
      return 0;
    }
    if (command == "shutdown") {
      std::cout << (shutDownSending() ? "SHUT" : "SHUTFAIL") << std::endl;
      continue;
    }
    std::cin >> argument;
    if (command == "send") {
      std::cout << (pipe->write(fromHex(argument), std::chrono::seconds{5}) ? "SENT" : "SENDFAIL")
                << std::endl;
    } else if (command == "read") {
      PipeConnection::ReadStatus status{};
      const auto message =
          pipe->read(std::chrono::milliseconds{std::stol(argument)}, 65536, &status);
      switch (status) {
        case PipeConnection::ReadStatus::ok:
          std::cout << "MSG " << toHex(*message) << std::endl;
          break;
        case PipeConnection::ReadStatus::timedOut:
          std::cout << "TIMEOUT" << std::endl;
          break;
        case PipeConnection::ReadStatus::closed:
          std::cout << "CLOSED" << std::endl;
          break;
        case PipeConnection::ReadStatus::tooLong:
          std::cout << "TOOLONG" << std::endl;
          break;
        case PipeConnection::ReadStatus::failed:
          std::cout << "FAILED" << std::endl;
          break;
      }
    }
  }
  return 0;
}
