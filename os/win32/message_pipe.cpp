// The tunnel pipe: a message-type named pipe with overlapped I/O, so every
// wait has its limit, and the process id of the other end.

#include "os/message_pipe.h"

#include <windows.h>

#include <sddl.h>

#include <utility>
#include <vector>

#include "win_util.h"

#ifdef _MSC_VER
#pragma comment(lib, "advapi32.lib")
#endif

namespace zanvi::os {

namespace {

using win32::Handle;

// Passed as both the outgoing and the incoming buffer size of each instance.
constexpr DWORD kBufferBytes = 65536;
// Read and write for interactive users, not the right to create instances:
// only the service may serve the name.
constexpr wchar_t kPipeSecurity[] = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x0012019b;;;IU)";
// How long the rest of an over-long message may take to drain.
constexpr DWORD kDrainLimitMs = 1000;

// A new instance with the pipe's settings; the first-instance flag makes the
// creation fail when another process already serves the name.
HANDLE createInstance(const std::wstring& name, bool firstInstance, DWORD& error) {
  // The error output is meaningful only when null is returned, since a successful creation stores
  // whatever the last error happens to be.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kPipeSecurity, SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
    error = ::GetLastError();
    return nullptr;
  }
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
  const DWORD openMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED |
                         (firstInstance ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
  HANDLE pipe = ::CreateNamedPipeW(
      name.c_str(), openMode,
      PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
      PIPE_UNLIMITED_INSTANCES, kBufferBytes, kBufferBytes, 0, &attributes);
  // Read before LocalFree, which could replace it.
  error = ::GetLastError();
  ::LocalFree(descriptor);
  // Failure is INVALID_HANDLE_VALUE here, while the rest of the code tests for null, so it is
  // converted once.
  return pipe == INVALID_HANDLE_VALUE ? nullptr : pipe;
}

// One overlapped read; ERROR_SUCCESS, ERROR_MORE_DATA, WAIT_TIMEOUT or the failure.
DWORD readOnce(HANDLE pipe, char* buffer, DWORD size, DWORD limitMs, DWORD& got) {
  got = 0;
  Handle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event) {
    return ::GetLastError();
  }
  // The system writes to this record and to buffer while the read is pending, so the operation has
  // to be over before this function returns.
  OVERLAPPED overlapped{};
  overlapped.hEvent = event.get();
  // A read that completes at once also goes through finishOverlapped(), because ReadFile was given
  // no place for the byte count. ERROR_MORE_DATA belongs here too: the buffer was filled and part
  // of the message remains.
  if (::ReadFile(pipe, buffer, size, nullptr, &overlapped) ||
      ::GetLastError() == ERROR_IO_PENDING || ::GetLastError() == ERROR_MORE_DATA) {
    return win32::finishOverlapped(pipe, overlapped, limitMs, got);
  }
  // Evaluated before event's destructor closes its handle, so the code is still that of ReadFile.
  return ::GetLastError();
}

// Throws away the rest of a message that did not fit.
void drainMessage(HANDLE pipe) {
  char scrap[4096];
  DWORD got = 0;
  // The limit applies to each read. A remainder of 10000 bytes takes three: two report more data,
  // and the third gets the last 1808 and ends the loop. A timeout or failure ends it as well.
  while (readOnce(pipe, scrap, sizeof scrap, kDrainLimitMs, got) == ERROR_MORE_DATA) {
  }
}

// Separates a connection that has ended from other failures, so that read() can report closed
// rather than failed.
bool isGone(DWORD error) {
  return error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED ||
         error == ERROR_NO_DATA || error == ERROR_INVALID_HANDLE;
}

}  // namespace

std::string tunnelPipeName() {
  return "\\\\.\\pipe\\zanvivpn-tun";
}

// ---- PipeConnection ----

PipeConnection::PipeConnection(PipeConnection&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      peerPid_(std::exchange(other.peerPid_, 0)),
      peerUid_(std::exchange(other.peerUid_, std::nullopt)) {}

PipeConnection& PipeConnection::operator=(PipeConnection&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, nullptr);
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
  // Both outputs are optional. They are set on success as well, so a caller never sees a stale
  // value.
  auto report = [&](ConnectError kind, DWORD code) {
    if (error) {
      *error = kind;
    }
    if (systemCode) {
      *systemCode = static_cast<int>(code);
    }
  };
  // Overlapped, and identification level only: the server may learn who we
  // are but never act as us (0x40110000 with the access flags).
  Handle pipe(::CreateFileW(
      win32::widen(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
      FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
  if (!pipe) {
    const DWORD code = ::GetLastError();
    report(code == ERROR_PIPE_BUSY                                          ? ConnectError::busy
           : (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) ? ConnectError::notFound
                                                                            : ConnectError::other,
           code);
    return std::nullopt;
  }
  // The client end opens in byte-read mode. Without this switch, message boundaries would be lost
  // and read() could not recognise an over-long message.
  DWORD mode = PIPE_READMODE_MESSAGE;
  if (!::SetNamedPipeHandleState(pipe.get(), &mode, nullptr, nullptr)) {
    report(ConnectError::other, ::GetLastError());
    return std::nullopt;
  }
  ULONG server = 0;
  if (!::GetNamedPipeServerProcessId(pipe.get(), &server)) {
    server = 0;  // unknown: no caller will take it for the service
  }
  report(ConnectError::none, 0);
  PipeConnection connection;
  // Ownership moves only after the last step that can fail; on the earlier returns Handle still
  // closes the pipe.
  connection.handle_ = pipe.release();
  connection.peerPid_ = server;
  return connection;
}

bool PipeConnection::isOpen() const {
  return handle_ != nullptr;
}

// One call sends one message, and true means that all of it was written within the limit.
bool PipeConnection::write(std::string_view message, std::chrono::milliseconds limit) {
  if (handle_ == nullptr || message.size() > MAXDWORD) {
    return false;
  }
  Handle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event) {
    return false;
  }
  OVERLAPPED overlapped{};
  overlapped.hEvent = event.get();
  const auto size = static_cast<DWORD>(message.size());
  if (!::WriteFile(handle_, message.data(), size, nullptr, &overlapped) &&
      ::GetLastError() != ERROR_IO_PENDING) {
    return false;
  }
  DWORD written = 0;
  return win32::finishOverlapped(handle_, overlapped, win32::toWaitMs(limit.count()), written) ==
             ERROR_SUCCESS &&
         written == size;
}

// The limit covers the wait for the message itself; discarding an over-long one can take further
// time. The status tells apart the cases that all return an empty optional.
std::optional<std::string> PipeConnection::read(std::chrono::milliseconds limit,
                                                std::size_t maxBytes, ReadStatus* status) {
  auto give = [status](ReadStatus why, std::optional<std::string> message = std::nullopt) {
    if (status) {
      *status = why;
    }
    return message;
  };
  if (handle_ == nullptr) {
    return give(ReadStatus::closed);
  }
  // The full maxBytes is allocated up front and trimmed to the received length afterwards. A
  // message of exactly maxBytes still fits.
  std::string buffer(maxBytes, '\0');
  DWORD got = 0;
  const DWORD result = readOnce(handle_, buffer.data(),
                                static_cast<DWORD>(maxBytes > MAXDWORD ? MAXDWORD : maxBytes),
                                win32::toWaitMs(limit.count()), got);
  switch (result) {
    case ERROR_SUCCESS:
      buffer.resize(got);
      return give(ReadStatus::ok, std::move(buffer));
    case ERROR_MORE_DATA:
      // Without this, the next read would return the tail of this message as if it were a new one.
      drainMessage(handle_);
      return give(ReadStatus::tooLong);
    case WAIT_TIMEOUT:
      return give(ReadStatus::timedOut);
    default:
      return give(isGone(result) ? ReadStatus::closed : ReadStatus::failed);
  }
}

std::optional<std::size_t> PipeConnection::bytesWaiting() {
  if (handle_ == nullptr) {
    return std::nullopt;
  }
  DWORD total = 0;
  DWORD leftInMessage = 0;
  // Without a buffer, peeking only asks for the counts and removes nothing from the pipe.
  if (!::PeekNamedPipe(handle_, nullptr, 0, nullptr, &total, &leftInMessage)) {
    return std::nullopt;
  }
  // Prefers the size of the first message: with messages of 10 and 20 bytes queued the result is
  // 10, not 30. Nothing waiting gives 0, unlike the empty optional for a closed or failed pipe.
  return static_cast<std::size_t>(leftInMessage != 0 ? leftInMessage : total);
}

std::optional<FileIdentity> PipeConnection::peerImage() const {
  return processImageIdentity(peerPid_);
}

// A pipe message does not carry its sender; the client's id is the one the pipe recorded.
bool PipeConnection::lastMessageFromPeer() const {
  // Answers from the id stored by connect() or accept(), so it stays the same for the whole
  // connection; 0 means that the id could not be read.
  return peerPid_ != 0;
}

// Clearing the handle makes a second close harmless and lets later reads and writes fail at once.
void PipeConnection::close() {
  if (handle_ != nullptr) {
    ::CloseHandle(handle_);
  }
  handle_ = nullptr;
  peerPid_ = 0;
}

// ---- PipeListener ----

PipeListener::PipeListener(PipeListener&& other) noexcept
    : stopEvent_(std::exchange(other.stopEvent_, nullptr)),
      waiting_(std::exchange(other.waiting_, nullptr)),
      name_(std::move(other.name_)) {}

PipeListener& PipeListener::operator=(PipeListener&& other) noexcept {
  if (this != &other) {
    // The explicit destructor call also ends the lifetime of name_, so the whole object must be
    // rebuilt in place. The self-check matters because other would otherwise be destroyed before
    // being moved from.
    this->~PipeListener();
    new (this) PipeListener(std::move(other));
  }
  return *this;
}

// accept() uses these handles without a lock, so a thread inside it must be stopped and have
// returned before the listener is destroyed or assigned to.
PipeListener::~PipeListener() {
  for (void** handle : {&waiting_, &stopEvent_}) {
    if (*handle != nullptr) {
      ::CloseHandle(*handle);
    }
    *handle = nullptr;
  }
}

std::optional<PipeListener> PipeListener::listen(const std::string& name, ListenError* error,
                                                 int* systemCode) {
  auto report = [&](ListenError kind, DWORD code) {
    if (error) {
      *error = kind;
    }
    if (systemCode) {
      *systemCode = static_cast<int>(code);
    }
  };
  PipeListener listener;
  listener.name_ = name;
  // Manual-reset, so once stop() has set it, it stays set for every later check.
  listener.stopEvent_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (listener.stopEvent_ == nullptr) {
    report(ListenError::other, ::GetLastError());
    return std::nullopt;
  }
  DWORD code = 0;
  // The first instance exists when listen() returns, so clients can connect before accept() is
  // called.
  listener.waiting_ = createInstance(win32::widen(name), /*firstInstance=*/true, code);
  if (listener.waiting_ == nullptr) {
    // Another process serving the name shows as a denied first instance.
    report(code == ERROR_ACCESS_DENIED || code == ERROR_PIPE_BUSY ? ListenError::inUse
                                                                  : ListenError::other,
           code);
    return std::nullopt;
  }
  report(ListenError::none, 0);
  return listener;
}

// Blocks until a client connects or stop() is called. A failed attempt is retried inside the loop
// rather than reported. It changes waiting_ without a lock, so only one thread may run it at a
// time.
std::optional<PipeConnection> PipeListener::accept() {
  if (stopEvent_ == nullptr) {
    return std::nullopt;
  }
  const std::wstring name = win32::widen(name_);
  Handle connectEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!connectEvent) {
    return std::nullopt;
  }
  while (::WaitForSingleObject(stopEvent_, 0) != WAIT_OBJECT_0) {
    DWORD code = 0;
    // Null when an earlier replacement could not be created. The one-second pause between attempts
    // waits on the stop event, so stop() still ends it at once.
    if (waiting_ == nullptr) {
      waiting_ = createInstance(name, /*firstInstance=*/false, code);
      if (waiting_ == nullptr) {
        ::WaitForSingleObject(stopEvent_, 1000);
        continue;
      }
    }
    ::ResetEvent(connectEvent.get());
    OVERLAPPED overlapped{};
    overlapped.hEvent = connectEvent.get();
    bool accepted = ::ConnectNamedPipe(waiting_, &overlapped) != 0;
    if (!accepted) {
      // An overlapped connect normally returns zero, and the error code tells whether it is
      // pending, already connected or failed.
      code = ::GetLastError();
      if (code == ERROR_PIPE_CONNECTED) {
        accepted = true;  // the client came between creation and connect
      } else if (code == ERROR_IO_PENDING) {
        const HANDLE events[2] = {connectEvent.get(), stopEvent_};
        // When both events are set the lower index wins, so a client that has just connected is
        // still accepted before the stop takes effect.
        if (::WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
          // Cancelling is only a request. The blocking GetOverlappedResult waits until the system
          // has finished with overlapped, which lives on this stack frame. The instance stays in
          // waiting_ for the destructor to close.
          DWORD ignored = 0;
          ::CancelIoEx(waiting_, &overlapped);
          ::GetOverlappedResult(waiting_, &overlapped, &ignored, TRUE);
          return std::nullopt;
        }
        DWORD ignored = 0;
        accepted = ::GetOverlappedResult(waiting_, &overlapped, &ignored, FALSE) != 0;
      }
    }
    // Taken out of waiting_ in both cases: a connected instance goes to the caller, and a failed
    // one is closed and replaced on the next pass.
    HANDLE client = std::exchange(waiting_, nullptr);
    if (!accepted) {
      ::CloseHandle(client);
      continue;
    }
    // The next instance exists before this client is served, so a new client
    // never finds the name absent.
    waiting_ = createInstance(name, /*firstInstance=*/false, code);
    // If the replacement could not be created, this client is served all the same and the next
    // accept() tries again.
    PipeConnection connection;
    connection.handle_ = client;
    ULONG pid = 0;
    connection.peerPid_ = ::GetNamedPipeClientProcessId(client, &pid) ? pid : 0;
    return connection;
  }
  return std::nullopt;
}

// Meant to be called while another thread is blocked in accept(), which it wakes. Nothing resets
// the event, so a stopped listener cannot accept again.
void PipeListener::stop() {
  if (stopEvent_ != nullptr) {
    ::SetEvent(stopEvent_);
  }
}

}  // namespace zanvi::os
