#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zanvi::test {

// A program started with its standard input and output on pipes.
class PipedProcess {
 public:
  PipedProcess(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& extraEnvironment = {});
  PipedProcess(const PipedProcess&) = delete;
  PipedProcess& operator=(const PipedProcess&) = delete;
  ~PipedProcess();

  pid_t pid() const { return pid_; }
  bool writeLine(const std::string& line);
  // The next output line, or nullopt when none comes within `limit`.
  std::optional<std::string> readLine(std::chrono::milliseconds limit);
  // All remaining output until the process closes it.
  std::string readRest(std::chrono::milliseconds limit);
  // Waits for the exit; the exit code, 128 + signal, or nullopt on time-out.
  std::optional<int> waitExit(std::chrono::milliseconds limit);
  void closeInput();

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffered_;
  std::optional<int> exitCode_;
};

// What a test client reports for one read.
struct Reply {
  std::string kind;  // MSG, TIMEOUT, CLOSED, TOOLONG, FAILED
  std::string message;
  bool operator==(const Reply&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Reply& reply);
inline const Reply kOk{"MSG", "ok"};
inline const Reply kClosed{"CLOSED", ""};
// A start as the host sends it: the word, a line feed and a hop key.
inline const std::string kStart = "start\nq83vEjRWeJq83vEjRWeJqw==";

// The scripted pipe client (pipe_test_client.cpp) run from a given path.
class PipeClient {
 public:
  PipeClient(const std::string& program, const std::string& socket);
  bool connected() const { return connected_; }
  bool send(const std::string& message);
  Reply read(std::chrono::milliseconds limit);
  // send + read with the limit a client gives "start".
  Reply request(const std::string& message,
                std::chrono::milliseconds limit = std::chrono::milliseconds{15000});
  // Half-closes: the service sees the end of input, the client still reads.
  bool shutDownSending();
  void quit();

 private:
  PipedProcess process_;
  bool connected_ = false;
};

// A folder laid out like an installation: the service, the stand-in core as
// "sing-box", the TUN configuration, and the test client as "zanvivpn".
class ServiceInstallation {
 public:
  ServiceInstallation();
  ~ServiceInstallation();

  const std::filesystem::path& folder() const { return folder_; }
  std::string socket() const { return (folder_ / "run" / "tun.sock").string(); }
  std::string trustedClient() const { return (folder_ / "zanvivpn").string(); }
  std::string coreLog() const { return (folder_ / "service" / "sing-box.log").string(); }

  // Starts the service as systemd would, with extra environment for the core;
  // returns once its socket exists. `launcher` (a program that execs the rest of its
  // arguments, such as nsenter) runs it.
  void start(const std::map<std::string, std::string>& environment = {},
             const std::vector<std::string>& launcher = {});
  PipedProcess& service() { return *service_; }
  PipeClient client() { return PipeClient(trustedClient(), socket()); }
  // Running children of the service (the cores).
  std::vector<pid_t> cores() const;
  // Waits until the service has no running child; false on time-out.
  bool waitNoCore(std::chrono::milliseconds limit) const;

 private:
  std::filesystem::path folder_;
  std::optional<PipedProcess> service_;
};

// Paths of the freshly built programs.
std::string builtService();
std::string builtFakeCore();
std::string builtTestClient();

bool processRunning(pid_t pid);

}  // namespace zanvi::test
