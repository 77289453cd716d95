#include "integration/service/service_fixture.h"

#include "integration/service/hex.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <utility>

extern char** environ;

namespace zanvi::test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The parent pid and state letter from /proc/PID/stat.
bool readStat(pid_t pid, pid_t& parent, char& state) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The process name in parentheses may itself hold spaces or parentheses, so parsing starts after
  // the last one: "42 (a) b) S 7" gives state S and parent 7. A vanished process reads as empty
  // and returns false.
  const auto close = content.rfind(')');
  if (close == std::string::npos) {
    return false;
  }
  std::istringstream rest(content.substr(close + 2));
  rest >> state >> parent;
  return static_cast<bool>(rest);
}

}  // namespace

PipedProcess::PipedProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& extraEnvironment) {
  int input[2];
  int output[2];
  // Close-on-exec keeps the child from inheriting the parent's ends; holding the write end of its
  // own input, it would never see end of file. The copies made on 0, 1 and 2 lose the flag.
  if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_adddup2(&actions, output[1], 2);

  std::vector<std::string> argStore{program};
  argStore.insert(argStore.end(), arguments.begin(), arguments.end());
  // argv and envp only point into argStore and envStore, so each store must be complete before its
  // pointers are taken and must outlive the spawn.
  std::vector<char*> argv;
  for (auto& a : argStore) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  std::vector<std::string> envStore;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    // Inherited entries that the caller overrides are dropped, so the child cannot pick up the old
    // value.
    if (!extraEnvironment.contains(name)) {
      envStore.push_back(entry);
    }
  }
  for (const auto& [name, value] : extraEnvironment) {
    envStore.push_back(name + "=" + value);
  }
  std::vector<char*> envp;
  for (auto& e : envStore) {
    envp.push_back(e.data());
  }
  envp.push_back(nullptr);
  if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
    pid_ = -1;
  }
  // The parent must give up the child's ends: with output[1] open here, reading out_ would not end
  // when the child exits.
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(output[1]);
  in_ = input[1];
  out_ = output[0];
}

PipedProcess::~PipedProcess() {
  closeInput();
  // A collected exit code means the pid is released and may belong to another process, so it must
  // not be signalled.
  if (pid_ > 0 && !exitCode_) {
    ::kill(pid_, SIGKILL);
    waitExit(5s);
  }
  if (out_ >= 0) {
    ::close(out_);
  }
}

bool PipedProcess::writeLine(const std::string& line) {
  const std::string data = line + "\n";
  return in_ >= 0 && ::write(in_, data.data(), data.size()) == static_cast<ssize_t>(data.size());
}

// Buffered lines are returned even when the limit is zero or negative. Timeout, end of file and
// error all give nullopt, and an unfinished line stays in buffered_ for readRest().
std::optional<std::string> PipedProcess::readLine(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    const auto feed = buffered_.find('\n');
    if (feed != std::string::npos) {
      std::string line = buffered_.substr(0, feed);
      buffered_.erase(0, feed + 1);
      return line;
    }
    // Rounding up keeps a remaining fraction of a millisecond from turning into zero and ending
    // the wait early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd pfd{out_, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) {
      return std::nullopt;
    }
    char chunk[4096];
    const ssize_t n = ::read(out_, chunk, sizeof chunk);
    if (n <= 0) {
      return std::nullopt;
    }
    buffered_.append(chunk, static_cast<std::size_t>(n));
  }
}

std::string PipedProcess::readRest(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  std::string all;
  while (auto line =
             readLine(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()))) {
    all += *line + "\n";
  }
  // Adds the tail without a line feed and leaves the buffer empty.
  return all + std::exchange(buffered_, {});
}

// Checks at least once, even with a zero limit, and keeps the code for later calls. Death by
// signal becomes 128 plus its number, so SIGKILL (9) gives 137; nullopt means still running or
// never started.
std::optional<int> PipedProcess::waitExit(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!exitCode_ && pid_ > 0) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (Clock::now() > deadline) {
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  return exitCode_;
}

void PipedProcess::closeInput() {
  if (in_ >= 0) {
    ::close(in_);
  }
  // Marks the end as closed, so a second call does nothing and writeLine() returns false.
  in_ = -1;
}

std::ostream& operator<<(std::ostream& out, const Reply& reply) {
  return out << reply.kind << " \"" << reply.message << "\"";
}

PipeClient::PipeClient(const std::string& program, const std::string& socket)
    : process_(program, {socket}) {
  connected_ = process_.readLine(5s) == "CONNECTED";
}

bool PipeClient::send(const std::string& message) {
  // SENT means the client wrote the message, not that the service accepted it. Ten seconds
  // outlasts the client's own five-second write limit.
  return process_.writeLine("send " + toHex(message)) && process_.readLine(10s) == "SENT";
}

Reply PipeClient::read(std::chrono::milliseconds limit) {
  process_.writeLine("read " + std::to_string(limit.count()));
  // The client enforces the limit itself and answers TIMEOUT; the extra five seconds leave room
  // for that answer, so NOANSWER points to the client, not the service.
  const auto line = process_.readLine(limit + 5s);
  if (!line) {
    return {"NOANSWER", ""};
  }
  if (line->rfind("MSG ", 0) == 0) {
    // "MSG 6f6b" becomes the message "ok"; other answers, such as CLOSED, become the kind with an
    // empty message.
    return {"MSG", fromHex(line->substr(4))};
  }
  return {*line, ""};
}

Reply PipeClient::request(const std::string& message, std::chrono::milliseconds limit) {
  if (!send(message)) {
    return {"SENDFAIL", ""};
  }
  return read(limit);
}

bool PipeClient::shutDownSending() {
  return process_.writeLine("shutdown") && process_.readLine(10s) == "SHUT";
}

void PipeClient::quit() {
  process_.writeLine("quit");
  // Waiting for the exit ensures the connection is closed before the test goes on, unless five
  // seconds run out.
  process_.waitExit(5s);
}

ServiceInstallation::ServiceInstallation() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zanvi-service-XXXXXX").string();
  // mkdtemp writes the chosen name over the X characters, so it needs a writable string.
  folder_ = ::mkdtemp(pattern.data());
  namespace fs = std::filesystem;
  fs::copy_file(builtService(), folder_ / "zanvivpn-service");
  fs::copy_file(builtFakeCore(), folder_ / "sing-box");
  fs::copy_file(builtTestClient(), folder_ / "zanvivpn");
  // The configuration that ships: the stand-in accepts it and just runs.
  fs::copy_file(ZANVI_TEST_TUN_CONFIG, folder_ / "sing-box-tun.json");
  fs::create_directory(folder_ / "run");
}

ServiceInstallation::~ServiceInstallation() {
  // The service must be gone before its folder is removed.
  service_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

// With a launcher, its first word is the program run and the service's path goes last. The
// launcher must replace itself with the service rather than fork, since service_ and cores() go by
// the launched pid.
void ServiceInstallation::start(const std::map<std::string, std::string>& environment,
                                const std::vector<std::string>& launcher) {
  auto env = environment;
  env["INVOCATION_ID"] = "0123456789abcdef";
  env["RUNTIME_DIRECTORY"] = (folder_ / "run").string();
  env.try_emplace("NOTIFY_SOCKET", "");  // never the one the test itself may run under
  const std::string program = (folder_ / "zanvivpn-service").string();
  if (launcher.empty()) {
    service_.emplace(program, std::vector<std::string>{}, env);
  } else {
    std::vector<std::string> arguments(launcher.begin() + 1, launcher.end());
    arguments.push_back(program);
    service_.emplace(launcher[0], arguments, env);
  }
  // Waits about five seconds and reports no failure. A socket file left by a killed service would
  // end the wait at once, so remove it before a restart.
  for (int i = 0; i < 500 && !std::filesystem::exists(socket()); ++i) {
    std::this_thread::sleep_for(10ms);
  }
}

// Counts the service's direct children, whatever their program; zombies are left out because they
// have already ended.
std::vector<pid_t> ServiceInstallation::cores() const {
  std::vector<pid_t> found;
  if (!service_) {
    return found;
  }
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    pid_t parent = 0;
    char state = '?';
    const pid_t pid = std::stoi(name);
    if (readStat(pid, parent, state) && parent == service_->pid() && state != 'Z') {
      found.push_back(pid);
    }
  }
  return found;
}

bool ServiceInstallation::waitNoCore(std::chrono::milliseconds limit) const {
  const auto deadline = Clock::now() + limit;
  while (!cores().empty()) {
    if (Clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Also works for processes that are not our children, which waitpid could not check.
bool processRunning(pid_t pid) {
  pid_t parent = 0;
  char state = '?';
  return readStat(pid, parent, state) && state != 'Z';
}

std::string builtService() {
  return ZANVI_TEST_SERVICE_PROGRAM;
}
std::string builtFakeCore() {
  return ZANVI_TEST_FAKE_CORE_PROGRAM;
}
std::string builtTestClient() {
  return ZANVI_TEST_PIPE_CLIENT_PROGRAM;
}

}  // namespace zanvi::test
