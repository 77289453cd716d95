// Helper of the child process tests: starts a sleeper from a short-lived
// thread, prints its pid and ends abruptly, without any clean-up, so the test
// can see the sleeper die with it.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <variant>

#include "os/child_process.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    return 1;
  }
  zanvi::os::ChildProcess child;
  std::thread([&] {
    auto spawned = zanvi::os::ChildProcess::spawn({"/bin/sleep", {"60"}, "/", argv[1]});
    if (auto* process = std::get_if<zanvi::os::ChildProcess>(&spawned)) {
      child = std::move(*process);
    }
  }).join();
  std::printf("%u\n", child.pid());
  std::fflush(stdout);
  std::_Exit(child.running() ? 0 : 1);
}
