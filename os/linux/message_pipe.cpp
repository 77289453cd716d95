#include "os/message_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

namespace zanvi::os {

namespace {

using Clock = std::chrono::steady_clock;

void closeFd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
  }
  fd = -1;
}

bool toAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    return false;
  }
  std::copy(path.begin(), path.end(), address.sun_path);
  return true;
}

#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77  // Linux 6.5; older kernels answer ENOPROTOOPT
#endif

struct Peer {
  std::uint32_t pid = 0;
  std::optional<std::uint32_t> uid;
  int pidfd = -1;
};

// Who made the connection, as the kernel recorded it at connect().
Peer peerOf(int fd) {
  Peer peer;
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || credentials.pid <= 0) {
    return peer;
  }
  peer.pid = static_cast<std::uint32_t>(credentials.pid);
  peer.uid = static_cast<std::uint32_t>(credentials.uid);
  // A pidfd names the process itself, so a recycled id is never taken for it. From the
  // socket where the kernel has it; else opened now, right after the connection.
  int pidfd = -1;
  size = sizeof pidfd;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERPIDFD, &pidfd, &size) != 0) {
    pidfd = static_cast<int>(::syscall(SYS_pidfd_open, credentials.pid, 0));
  }
  peer.pidfd = pidfd;
  if (pidfd >= 0) {
    ::fcntl(pidfd, F_SETFD, FD_CLOEXEC);
  }
  return peer;
}

// A pidfd turns readable when its process ends; asking needs no right over the process (a
// signal 0 would need CAP_KILL for another user's).
bool processAlive(int pidfd) {
  pollfd pfd{pidfd, POLLIN, 0};
  return pidfd >= 0 && ::poll(&pfd, 1, 0) == 0;
}

// Waits for `events` until the deadline: true when ready, false on time-out or error.
bool waitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd pfd{fd, events, 0};
    const int n = ::poll(&pfd, 1, static_cast<int>(std::clamp<long long>(left, 0, INT_MAX)));
    if (n > 0) {
      return true;
    }
    if (n == 0 || errno != EINTR) {
      return false;
    }
  }
}

// One message into `buffer` with MSG_TRUNC (the result is the whole message's length), and
// the pid of the process that sent it when its credentials came along (0 otherwise).
ssize_t receiveWithSender(int fd, std::string& buffer, std::uint32_t& senderPid) {
  iovec part{buffer.data(), buffer.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  const ssize_t n = ::recvmsg(fd, &message, MSG_DONTWAIT | MSG_TRUNC | MSG_CMSG_CLOEXEC);
  if (n < 0) {
    return n;
  }
  senderPid = 0;
  for (cmsghdr* item = CMSG_FIRSTHDR(&message); item != nullptr;
       item = CMSG_NXTHDR(&message, item)) {
    if (item->cmsg_level == SOL_SOCKET && item->cmsg_type == SCM_CREDENTIALS &&
        item->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
      ucred credentials{};
      std::memcpy(&credentials, CMSG_DATA(item), sizeof credentials);
      senderPid = credentials.pid > 0 ? static_cast<std::uint32_t>(credentials.pid) : 0;
    }
  }
  return n;
}

// A zero-length receive is either an empty message or the end of the peer's
// input: a close, or a shutdown of its sending side, which shows only as
// POLLRDHUP. Once the peer sends no more, every later receive would read the
// same nothing again, so that ends the connection.
bool peerHungUp(int fd) {
  pollfd pfd{fd, POLLIN | POLLRDHUP, 0};
  return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// Non-blocking connect: a full backlog reads as busy instead of hanging.
int connectTo(const std::string& path, int& errorCode) {
  sockaddr_un address;
  if (!toAddress(path, address)) {
    errorCode = ENAMETOOLONG;
    return -1;
  }
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    errorCode = errno;
    return -1;
  }
  // Our messages then always carry our credentials, also those the server reads before its
  // accept() has set the same on its end; the service obeys no message without them.
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
  int rc;
  do {
    rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    errorCode = errno;
    ::close(fd);
    return -1;
  }
  errorCode = 0;
  return fd;
}

std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string tunnelPipeName() {
  return "/run/zanvivpn/tun.sock";
}

// ---- PipeConnection ----

PipeConnection::PipeConnection(PipeConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      peerPidFd_(std::exchange(other.peerPidFd_, -1)),
      lastSenderPid_(std::exchange(other.lastSenderPid_, 0)),
      peerPid_(std::exchange(other.peerPid_, 0)),
      peerUid_(std::exchange(other.peerUid_, std::nullopt)) {}

PipeConnection& PipeConnection::operator=(PipeConnection&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    peerPidFd_ = std::exchange(other.peerPidFd_, -1);
    lastSenderPid_ = std::exchange(other.lastSenderPid_, 0);
    peerPid_ = std::exchange(other.peerPid_, 0);
    peerUid_ = std::exchange(other.peerUid_, std::nullopt);
  }
  return *this;
}

PipeConnection::~PipeConnection() {
  close();
}

std::optional<PipeConnection> PipeConnection::connect(const std::string& name, ConnectError* error,
                                                      int* systemCode) {
  int code = 0;
  const int fd = connectTo(name, code);
  if (systemCode) {
    *systemCode = code;
  }
  if (fd < 0) {
    if (error) {
      *error = code == EAGAIN                             ? ConnectError::busy
               : (code == ENOENT || code == ECONNREFUSED) ? ConnectError::notFound
                                                          : ConnectError::other;
    }
    return std::nullopt;
  }
  if (error) {
    *error = ConnectError::none;
  }
  PipeConnection connection;
  connection.fd_ = fd;
  connection.takePeer();
  return connection;
}

void PipeConnection::takePeer() {
  const Peer peer = peerOf(fd_);
  peerPid_ = peer.pid;
  peerUid_ = peer.uid;
  peerPidFd_ = peer.pidfd;
}

bool PipeConnection::isOpen() const {
  return fd_ >= 0;
}

std::optional<FileIdentity> PipeConnection::peerImage() const {
  auto image = processImageIdentity(peerPid_);
  // Still alive after the file was opened: the id named the peer when it was read.
  if (!image || !processAlive(peerPidFd_)) {
    return std::nullopt;
  }
  return image;
}

bool PipeConnection::lastMessageFromPeer() const {
  return peerPid_ != 0 && lastSenderPid_ == peerPid_;
}

bool PipeConnection::write(std::string_view message, std::chrono::milliseconds limit) {
  if (fd_ < 0) {
    return false;
  }
  const auto deadline = Clock::now() + limit;
  for (;;) {
    const ssize_t n =
        ::send(fd_, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL | MSG_EOR);
    if (n >= 0) {
      return static_cast<std::size_t>(n) == message.size();
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno != EAGAIN || !waitFor(fd_, POLLOUT, deadline)) {
      return false;
    }
  }
}

std::optional<std::string> PipeConnection::read(std::chrono::milliseconds limit,
                                                std::size_t maxBytes, ReadStatus* status) {
  auto give = [status](ReadStatus why, std::optional<std::string> message = std::nullopt) {
    if (status) {
      *status = why;
    }
    return message;
  };
  if (fd_ < 0) {
    return give(ReadStatus::closed);
  }
  const auto deadline = Clock::now() + limit;
  std::string buffer(maxBytes, '\0');
  for (;;) {
    // MSG_TRUNC makes the result the whole message's length, so an over-long
    // message is seen as such instead of arriving cut.
    const ssize_t n = receiveWithSender(fd_, buffer, lastSenderPid_);
    if (n > 0) {
      if (static_cast<std::size_t>(n) > maxBytes) {
        return give(ReadStatus::tooLong);
      }
      buffer.resize(static_cast<std::size_t>(n));
      return give(ReadStatus::ok, std::move(buffer));
    }
    if (n == 0) {
      return peerHungUp(fd_) ? give(ReadStatus::closed) : give(ReadStatus::ok, std::string{});
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno != EAGAIN) {
      return give(errno == ECONNRESET ? ReadStatus::closed : ReadStatus::failed);
    }
    if (!waitFor(fd_, POLLIN, deadline)) {
      return give(Clock::now() >= deadline ? ReadStatus::timedOut : ReadStatus::failed);
    }
  }
}

std::optional<std::size_t> PipeConnection::bytesWaiting() {
  if (fd_ < 0) {
    return std::nullopt;
  }
  for (;;) {
    const ssize_t n = ::recv(fd_, nullptr, 0, MSG_PEEK | MSG_DONTWAIT | MSG_TRUNC);
    if (n > 0) {
      return static_cast<std::size_t>(n);
    }
    if (n == 0) {
      return peerHungUp(fd_) ? std::nullopt : std::optional<std::size_t>{0};
    }
    if (errno == EINTR) {
      continue;
    }
    return errno == EAGAIN ? std::optional<std::size_t>{0} : std::nullopt;
  }
}

void PipeConnection::close() {
  closeFd(fd_);
  closeFd(peerPidFd_);
  peerPid_ = 0;
  peerUid_.reset();
  lastSenderPid_ = 0;
}

// ---- PipeListener ----

PipeListener::PipeListener(PipeListener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      wakeFds_{std::exchange(other.wakeFds_[0], -1), std::exchange(other.wakeFds_[1], -1)},
      path_(std::move(other.path_)),
      lockFd_(std::exchange(other.lockFd_, -1)),
      boundInode_(std::exchange(other.boundInode_, 0)) {}

PipeListener& PipeListener::operator=(PipeListener&& other) noexcept {
  if (this != &other) {
    this->~PipeListener();
    new (this) PipeListener(std::move(other));
  }
  return *this;
}

PipeListener::~PipeListener() {
  if (fd_ >= 0) {
    // Remove the socket file only while it is still the one we bound: a
    // successor may already serve a new one under the same name.
    struct stat info {};
    if (boundInode_ != 0 && ::lstat(path_.c_str(), &info) == 0 && info.st_ino == boundInode_) {
      ::unlink(path_.c_str());
    }
  }
  closeFd(fd_);
  closeFd(wakeFds_[0]);
  closeFd(wakeFds_[1]);
  closeFd(lockFd_);
}

std::optional<PipeListener> PipeListener::listen(const std::string& name, ListenError* error,
                                                 int* systemCode) {
  auto fail = [&](ListenError kind, int code) -> std::optional<PipeListener> {
    if (error) {
      *error = kind;
    }
    if (systemCode) {
      *systemCode = code;
    }
    return std::nullopt;
  };
  sockaddr_un address;
  if (!toAddress(name, address)) {
    return fail(ListenError::other, ENAMETOOLONG);
  }
  PipeListener listener;
  listener.path_ = name;

  // The folder is made only when missing (systemd's RuntimeDirectory makes it
  // otherwise): owned by whoever runs the service (root), readable by all.
  const std::string folder = folderOf(name);
  if (::mkdir(folder.c_str(), 0755) == 0) {
    ::chmod(folder.c_str(), 0755);
  } else if (errno != EEXIST) {
    return fail(ListenError::other, errno);
  }

  // The lock decides who serves the name, so two starting services cannot
  // both judge the socket stale and replace each other.
  const std::string lockPath = name + ".lock";
  listener.lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (listener.lockFd_ < 0) {
    return fail(ListenError::other, errno);
  }
  if (::flock(listener.lockFd_, LOCK_EX | LOCK_NB) != 0) {
    return fail(errno == EWOULDBLOCK ? ListenError::inUse : ListenError::other, errno);
  }
  // A server that does not take the lock may still answer on the name: never take it over.
  int probeError = 0;
  const int probe = connectTo(name, probeError);
  if (probe >= 0 || probeError == EAGAIN) {
    if (probe >= 0) {
      ::close(probe);
    }
    return fail(ListenError::inUse, EADDRINUSE);
  }
  if (probeError != ENOENT && ::unlink(name.c_str()) != 0 && errno != ENOENT) {
    return fail(ListenError::other, errno);
  }

  listener.fd_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener.fd_ < 0) {
    return fail(ListenError::other, errno);
  }
  if (::bind(listener.fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return fail(errno == EADDRINUSE ? ListenError::inUse : ListenError::other, errno);
  }
  struct stat info {};
  if (::lstat(name.c_str(), &info) == 0) {
    listener.boundInode_ = info.st_ino;
  }
  // Any local user may connect; the service checks who is calling.
  if (::chmod(name.c_str(), 0666) != 0 || ::listen(listener.fd_, SOMAXCONN) != 0 ||
      ::pipe2(listener.wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0) {
    return fail(ListenError::other, errno);
  }
  if (error) {
    *error = ListenError::none;
  }
  if (systemCode) {
    *systemCode = 0;
  }
  return listener;
}

std::optional<PipeConnection> PipeListener::accept() {
  if (fd_ < 0 || wakeFds_[0] < 0) {
    return std::nullopt;
  }
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return std::nullopt;
    }
    if (fds[1].revents != 0) {
      return std::nullopt;  // stopped; the byte stays so every later accept() returns too
    }
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client >= 0) {
      PipeConnection connection;
      connection.fd_ = client;
      connection.takePeer();
      // Every message then carries its sender's credentials (the kernel adds them also to
      // messages queued before the accept).
      const int on = 1;
      ::setsockopt(client, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
      return connection;
    }
    switch (errno) {
      case EAGAIN:
      case EINTR:
      case ECONNABORTED:
        continue;
      case EMFILE:
      case ENFILE:
      case ENOBUFS:
      case ENOMEM: {
        // Out of resources: breathe, then try again unless stopped meanwhile.
        pollfd wake{wakeFds_[0], POLLIN, 0};
        ::poll(&wake, 1, 100);
        continue;
      }
      default:
        return std::nullopt;
    }
  }
}

void PipeListener::stop() {
  if (wakeFds_[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wakeFds_[1], &byte, 1);
  }
}

}  // namespace zanvi::os
