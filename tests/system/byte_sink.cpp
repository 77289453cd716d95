// Another user's listener in the system bench: takes 127.0.0.1:PORT, as a program of that user
// could once the port is free, and appends every byte any connection sends to FILE. It answers
// nothing. Prints "listening" once the port is held; runs until killed.
//   byte_sink PORT FILE

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: byte_sink PORT FILE\n", stderr);
    return 2;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(std::atoi(argv[1])));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Tried until the port is free: the bench starts it the moment the holder dies.
  while (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::this_thread::yield();
  }
  if (::listen(fd, 64) != 0) {
    return 1;
  }
  std::FILE* out = std::fopen(argv[2], "ab");
  if (out == nullptr) {
    return 1;
  }
  std::puts("listening");
  std::fflush(stdout);
  for (int client; (client = ::accept(fd, nullptr, nullptr)) >= 0;) {
    std::thread([client, out] {
      char chunk[65536];
      for (ssize_t n; (n = ::recv(client, chunk, sizeof chunk, 0)) > 0;) {
        std::fwrite(chunk, 1, static_cast<std::size_t>(n), out);
        std::fflush(out);
      }
      ::close(client);
    }).detach();
  }
  return 0;
}
