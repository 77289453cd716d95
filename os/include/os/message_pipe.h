#pragma once

// The message pipe between the host and the tunnel service: message-oriented,
// duplex, with a time limit on every blocking step and the peer's process id.
// Windows: the named pipe "\\.\pipe\zanvivpn-tun" with overlapped I/O.
// Linux: an AF_UNIX SOCK_SEQPACKET socket, poll() for limits, SO_PEERCRED and SO_PEERPIDFD at
// accept, the sender's credentials on every message.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "os/process_info.h"

namespace zanvi::os {

// "/run/zanvivpn/tun.sock" on Linux, "\\.\pipe\zanvivpn-tun" on Windows.
std::string tunnelPipeName();

class PipeConnection {
 public:
  PipeConnection() = default;
  PipeConnection(PipeConnection&& other) noexcept;
  PipeConnection& operator=(PipeConnection&& other) noexcept;
  PipeConnection(const PipeConnection&) = delete;
  PipeConnection& operator=(const PipeConnection&) = delete;
  ~PipeConnection();

  enum class ConnectError { none, busy, notFound, other };
  // One attempt to open the pipe as a client.
  static std::optional<PipeConnection> connect(const std::string& name,
                                               ConnectError* error = nullptr,
                                               int* systemCode = nullptr);

  bool isOpen() const;
  // The process at the other end: the server for a client, the client for a server, as the
  // system recorded it when the connection was made.
  std::uint32_t peerPid() const { return peerPid_; }
  // Its user (Linux, from the same record); nullopt where the system names users otherwise.
  std::optional<std::uint32_t> peerUid() const { return peerUid_; }
  // The file the peer process runs now, checked to be that same process and not a later one
  // under its recycled id (Linux: through a pidfd taken at accept); nullopt when unreadable.
  std::optional<FileIdentity> peerImage() const;
  // Whether the last message read came from the peer process itself rather than from another
  // process holding the connection (Linux: the sender's credentials on that message). True on
  // Windows, whose pipes do not say.
  bool lastMessageFromPeer() const;

  // Sends one whole message; false on failure or when `limit` passes.
  bool write(std::string_view message, std::chrono::milliseconds limit);
  // Why a read gave nothing, for callers that treat a time-out differently
  // from a broken or misbehaving peer.
  enum class ReadStatus { ok, timedOut, tooLong, closed, failed };
  // Receives one message of at most `maxBytes`; nullopt on failure, time-out,
  // a closed peer or a longer message (which is consumed).
  std::optional<std::string> read(std::chrono::milliseconds limit, std::size_t maxBytes = 65536,
                                  ReadStatus* status = nullptr);
  // Size of the next waiting message without waiting: 0 when none waits,
  // nullopt when the peer has gone or the pipe failed.
  std::optional<std::size_t> bytesWaiting();

  void close();

 private:
  friend class PipeListener;
  void takePeer();

#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
  int peerPidFd_ = -1;               // the peer process, held from accept
  std::uint32_t lastSenderPid_ = 0;  // of the last message read
#endif
  std::uint32_t peerPid_ = 0;
  std::optional<std::uint32_t> peerUid_;
};

class PipeListener {
 public:
  PipeListener() = default;
  PipeListener(PipeListener&& other) noexcept;
  PipeListener& operator=(PipeListener&& other) noexcept;
  PipeListener(const PipeListener&) = delete;
  PipeListener& operator=(const PipeListener&) = delete;
  ~PipeListener();

  enum class ListenError { none, inUse, other };
  // Serves `name` as its first instance: never takes over a name that another
  // live process serves; a stale leftover (Linux socket file) is replaced.
  static std::optional<PipeListener> listen(const std::string& name, ListenError* error = nullptr,
                                            int* systemCode = nullptr);

  // Waits for the next client until one comes or stop() is called (nullopt).
  std::optional<PipeConnection> accept();
  // Wakes accept() for good; safe from another thread or a signal-driven stop path.
  void stop();

 private:
#ifdef _WIN32
  void* stopEvent_ = nullptr;
  void* waiting_ = nullptr;  // the instance a client connects to next
  std::string name_;
#else
  int fd_ = -1;
  int wakeFds_[2] = {-1, -1};
  std::string path_;
  int lockFd_ = -1;               // flock()ed "<path>.lock": one server per name
  std::uint64_t boundInode_ = 0;  // our socket file, removed on close only if still ours
#endif
};

}  // namespace zanvi::os
