// How fast the service answers over its pipe: a request on a verified
// connection, and a fresh connection up to its first (checked) answer.
//
// Run as built, the program lays out a temporary installation, starts the
// real service there (as systemd would), and re-runs itself from that folder
// under the host's name, where the service accepts it as a client.

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core_launch/service_pipe_protocol.h"
#include "os/message_pipe.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace wire = zanvi::core_launch::service_pipe;

const char* socketPath() {
  return std::getenv("ZANVI_BENCH_SOCKET");
}

void BM_RequestOnVerifiedConnection(benchmark::State& state) {
  auto pipe = zanvi::os::PipeConnection::connect(socketPath());
  if (!pipe || !pipe->write(wire::kStop, 5s) || pipe->read(5s) != wire::kOk) {
    state.SkipWithError("service not reachable");
    return;
  }
  for (auto _ : state) {
    if (!pipe->write(wire::kStop, 5s) || pipe->read(5s) != wire::kOk) {
      state.SkipWithError("no answer");
      break;
    }
  }
}
BENCHMARK(BM_RequestOnVerifiedConnection);

void BM_ConnectAndFirstCheckedRequest(benchmark::State& state) {
  for (auto _ : state) {
    auto pipe = zanvi::os::PipeConnection::connect(socketPath());
    if (!pipe || !pipe->write(wire::kStop, 5s) || pipe->read(5s) != wire::kOk) {
      state.SkipWithError("no answer");
      break;
    }
  }
}
BENCHMARK(BM_ConnectAndFirstCheckedRequest);

// Lays out the installation, starts the service, runs the copy; its exit code.
int runFromInstallation(int argc, char** argv) {
  std::string pattern = (fs::temp_directory_path() / "zanvi-bench-XXXXXX").string();
  const fs::path folder = ::mkdtemp(pattern.data());
  fs::copy_file(ZANVI_BENCH_SERVICE_PROGRAM, folder / "zanvivpn-service");
  fs::copy_file(ZANVI_BENCH_FAKE_CORE_PROGRAM, folder / "sing-box");
  fs::copy_file("/proc/self/exe", folder / "zanvivpn");
  fs::create_directory(folder / "run");
  const std::string socket = (folder / "run" / "tun.sock").string();

  const pid_t service = ::fork();
  if (service == 0) {
    ::setenv("INVOCATION_ID", "bench", 1);
    ::setenv("RUNTIME_DIRECTORY", (folder / "run").c_str(), 1);
    ::unsetenv("NOTIFY_SOCKET");
    const std::string program = (folder / "zanvivpn-service").string();
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  for (int i = 0; i < 500 && !fs::exists(socket); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  int status = 1;
  const pid_t client = ::fork();
  if (client == 0) {
    ::setenv("ZANVI_BENCH_SOCKET", socket.c_str(), 1);
    std::string program = (folder / "zanvivpn").string();
    std::vector<char*> args{program.data()};
    args.insert(args.end(), argv + 1, argv + argc);
    args.push_back(nullptr);
    ::execv(program.c_str(), args.data());
    ::_exit(127);
  }
  ::waitpid(client, &status, 0);
  ::kill(service, SIGTERM);
  ::waitpid(service, nullptr, 0);
  fs::remove_all(folder);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (socketPath() == nullptr) {
    return runFromInstallation(argc, argv);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
