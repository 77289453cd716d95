// Children start suspended, inherit only their log handle, join the
// process-wide kill-on-close job before their first instruction, and only
// then run.

#include "os/child_process.h"

#include <memory>
#include <utility>

#include "win_util.h"

namespace zanvi::os {

namespace {

using win32::Handle;

// Hidden, suspended, with the extended start-up record (0x08080004).
constexpr DWORD kCreationFlags = CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW;

// One job per process, never closed: when the process ends, however it ends,
// the system closes the job and kills every child in it. Null when the job
// could not be made; children then run outside any job.
HANDLE killOnCloseJob() {
  // Initialised once, even with concurrent callers. A failure is remembered as well, so the job is
  // not tried again later.
  static HANDLE job = [] {
    HANDLE made = ::CreateJobObjectW(nullptr, nullptr);
    if (made == nullptr) {
      return made;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits,
                                   sizeof limits)) {
      ::CloseHandle(made);
      // Typed as HANDLE because the lambda's return type is deduced, and a bare nullptr would
      // conflict with the other returns.
      return HANDLE{nullptr};
    }
    return made;
  }();
  return job;
}

// The list must be torn down before its memory goes, and that memory came from ::operator new, so
// it is released the same way.
struct AttributeListDeleter {
  void operator()(LPPROC_THREAD_ATTRIBUTE_LIST list) const {
    ::DeleteProcThreadAttributeList(list);
    ::operator delete(list);
  }
};
using AttributeList =
    std::unique_ptr<std::remove_pointer_t<LPPROC_THREAD_ATTRIBUTE_LIST>, AttributeListDeleter>;

// An attribute list whose only attribute is the list of handles to inherit.
AttributeList inheritOnly(HANDLE* handle) {
  // The first call is expected to fail; it only reports in size how many bytes the list needs.
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  if (size == 0) {
    return nullptr;
  }
  auto* raw = static_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(::operator new(size));
  // Until this succeeds raw must stay out of AttributeList, whose deleter would tear down a list
  // that was never initialised.
  if (!::InitializeProcThreadAttributeList(raw, 1, 0, &size)) {
    ::operator delete(raw);
    return nullptr;
  }
  AttributeList list(raw);
  // The list keeps the pointer, not the handle value, so the caller's variable must outlive the
  // list.
  if (!::UpdateProcThreadAttribute(list.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handle,
                                   sizeof(HANDLE), nullptr, nullptr)) {
    return nullptr;
  }
  return list;
}

}  // namespace

// The source is left with pid 0, so stop() in its destructor returns at once and does not kill the
// child that has moved.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)),
      exitCode_(std::exchange(other.exitCode_, std::nullopt)),
      process_(std::exchange(other.process_, nullptr)),
      thread_(std::exchange(other.thread_, nullptr)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // A child already held here is terminated first; overwriting the members would lose its
    // handles.
    stop();
    pid_ = std::exchange(other.pid_, 0);
    exitCode_ = std::exchange(other.exitCode_, std::nullopt);
    process_ = std::exchange(other.process_, nullptr);
    thread_ = std::exchange(other.thread_, nullptr);
  }
  return *this;
}

// Destroying the object ends the child; there is no way to detach it.
ChildProcess::~ChildProcess() {
  stop();
}

std::variant<ChildProcess, SpawnError> ChildProcess::spawn(const SpawnRequest& request) {
  // The log handle has to be inheritable for the attribute list to accept it. CreateProcessW then
  // gets TRUE for inheritance, and the list narrows that to this one handle.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle log(::CreateFileW(win32::widen(request.logPath).c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!log) {
    return SpawnError{SpawnError::Stage::createLog, static_cast<int>(::GetLastError())};
  }
  HANDLE logHandle = log.get();
  AttributeList attributes = inheritOnly(&logHandle);
  if (!attributes) {
    return SpawnError{SpawnError::Stage::prepare, static_cast<int>(::GetLastError())};
  }

  STARTUPINFOEXW startup{};
  // The size is that of the extended record, as EXTENDED_STARTUPINFO_PRESENT requires, although a
  // pointer to the inner StartupInfo is passed.
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = nullptr;
  startup.StartupInfo.hStdOutput = logHandle;
  startup.StartupInfo.hStdError = logHandle;
  startup.lpAttributeList = attributes.get();

  const std::wstring program = win32::widen(request.program);
  // Not const, because CreateProcessW may modify the command line buffer in place.
  std::wstring line = win32::commandLine(program, request.arguments);
  const std::wstring folder = win32::widen(request.workingFolder);
  PROCESS_INFORMATION created{};
  const BOOL ok = ::CreateProcessW(
      program.c_str(), line.data(), nullptr, nullptr, TRUE, kCreationFlags, nullptr,
      folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &created);
  // Saved before the two resets, whose system calls may overwrite the thread's last error.
  const DWORD error = ::GetLastError();
  attributes.reset();
  log.reset();
  if (!ok) {
    return SpawnError{SpawnError::Stage::create, static_cast<int>(error)};
  }

  if (HANDLE job = killOnCloseJob()) {
    ::AssignProcessToJobObject(job, created.hProcess);
  }
  ::ResumeThread(created.hThread);
  ChildProcess child;
  child.process_ = created.hProcess;
  child.thread_ = created.hThread;
  child.pid_ = created.dwProcessId;
  return child;
}

// The exit code is cached after the first successful wait, so later calls return at once. An empty
// result means that the child has not been seen to exit within the limit, or that there is no
// child.
std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds limit) {
  if (exitCode_ || process_ == nullptr) {
    return exitCode_;
  }
  if (::WaitForSingleObject(process_, win32::toWaitMs(limit.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  if (!::GetExitCodeProcess(process_, &code)) {
    code = 0;
  }
  exitCode_ = static_cast<int>(code);
  return exitCode_;
}

// pid 0 marks an object without a child, which makes repeated calls harmless. The cached exit code
// is cleared too, so a caller that needs it must read it before stopping.
void ChildProcess::stop(std::chrono::milliseconds limit) {
  if (pid_ == 0) {
    return;
  }
  // Termination is only requested by the first call, so the wait gives the process up to limit to
  // be gone before its handle is closed.
  if (process_ != nullptr) {
    ::TerminateProcess(process_, 0);
    ::WaitForSingleObject(process_, win32::toWaitMs(limit.count()));
    ::CloseHandle(process_);
  }
  if (thread_ != nullptr) {
    ::CloseHandle(thread_);
  }
  process_ = nullptr;
  thread_ = nullptr;
  pid_ = 0;
  exitCode_.reset();
}

}  // namespace zanvi::os
