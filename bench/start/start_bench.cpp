// The whole program's start, side by side with a bare Qt Quick window process (bare_window:
// the app's fonts, one line of text in each family), in one run, software rendering, 1280 × 720:
//  - cold start: from spawning `zanvivpn` with a fresh data folder to its first drawn frame,
//    the program and the bare window in turns, offscreen and, when Xvfb and openbox are
//    installed, on an X display with a window manager;
//  - resident memory at that frame, and the ratios of both;
//  - the program's start stages (its start trace), each as a share of the whole;
//  - a start with 1 000 own keys and a signed-in session against a start with none;
//  - a start while the Secret Service holds its name on the session bus but never answers:
//    the first frame against a start without a keyring, and when the store's answer comes.
// Run as root: the bench moves itself into a network namespace of its own first, so that the
// program's own requests after its first frame (the server list) never leave the machine.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/core/storage/secure_store.h"
#include "app/core/storage/token_storage.h"
#include "bench/support/child_process_figures.h"
#include "bench/support/own_keys.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using zanvi::bench::median;

// The program's stages up to its first frame, each as the time from the mark before it (from
// the spawn for the first), in the order they came: the store's own ("session", "keys") may
// come before the frame or after it.
std::vector<std::pair<std::string, double>> stagesToFrame(const std::map<std::string, double>& ms) {
  std::vector<std::pair<double, std::string>> marks;
  for (const auto& [stage, at] : ms) {
    if (at <= ms.at("frame")) {
      marks.emplace_back(at, stage);
    }
  }
  std::sort(marks.begin(), marks.end());
  std::vector<std::pair<std::string, double>> stages;
  double before = 0;
  for (const auto& [at, stage] : marks) {
    stages.emplace_back(stage, at - before);
    before = at;
  }
  return stages;
}

std::string besideSelf(const char* program) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / program).string();
}

// A child's marks: the milliseconds since its spawn, the resident memory and the CPU time
// used at each stage.
struct Trace {
  std::map<std::string, double> ms;
  std::map<std::string, long> kb;
  std::map<std::string, double> cpuMs;
  bool has(const std::string& stage) const { return ms.count(stage) != 0; }
};

// Starts `program` with the environment changed by `env` ("NAME=value" sets, "NAME" unsets),
// reads its start marks until every stage in `until` has come (or 20 s have passed), then
// ends it with SIGTERM, as a session would, and waits for it.
Trace runTraced(const std::string& program, std::vector<std::string> env,
                const std::vector<std::string>& until) {
  std::vector<std::string> variables;
  for (char** each = environ; *each != nullptr; ++each) {
    const std::string entry = *each;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& change : env) {
      replaced = replaced || change.substr(0, change.find('=')) == name;
    }
    if (!replaced) {
      variables.push_back(entry);
    }
  }
  for (const std::string& change : env) {
    if (change.find('=') != std::string::npos) {
      variables.push_back(change);
    }
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::string path = program;
  std::vector<char*> argv{path.data(), nullptr};
  const auto spawned = std::chrono::steady_clock::now();
  variables.push_back("ZANVI_START_TRACE=" +
                      std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         spawned.time_since_epoch())
                                         .count()));
  std::vector<char*> envp;
  for (std::string& variable : variables) {
    envp.push_back(variable.data());
  }
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  Trace trace;
  std::string pending;
  const auto deadline = spawned + 20s;
  auto allCame = [&] {
    for (const std::string& stage : until) {
      if (!trace.has(stage)) {
        return false;
      }
    }
    return true;
  };
  while (failed == 0 && !allCame() && std::chrono::steady_clock::now() < deadline) {
    pollfd wait{fds[0], POLLIN, 0};
    if (poll(&wait, 1, 200) <= 0) {
      continue;
    }
    char buffer[512];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) {
      break;
    }
    pending.append(buffer, static_cast<size_t>(n));
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      std::istringstream line(pending.substr(0, end));
      std::string word, stage;
      double ms = 0, cpuMs = 0;
      long kb = 0;
      if (line >> word >> stage >> ms >> kb >> cpuMs && word == "start") {
        trace.ms[stage] = ms;
        trace.kb[stage] = kb;
        trace.cpuMs[stage] = cpuMs;
      }
    }
  }
  close(fds[0]);
  if (failed == 0) {
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
      std::this_thread::sleep_for(50ms);
    }
    if (waitpid(pid, &status, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  }
  return trace;
}

// A data folder of the program's own: settings, secure store and runtime folder, optionally
// seeded through the app's own store code with `keys` own keys and a signed-in session, in a
// plain file or, `sealed`, in one sealed under a key that only a keyring could give.
class DataFolder {
 public:
  explicit DataFolder(int keys = 0, bool signedIn = false, bool sealed = false) {
    QDir().mkpath(path("config"));
    QDir().mkpath(path("data"));
    QDir().mkpath(path("runtime"));
    QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (keys == 0 && !signedIn) {
      return;
    }
    zanvi::SecureStoreOptions options;
    options.folder = path("config") + QStringLiteral("/ZanviVPN");
    options.useKeyring = false;
    if (sealed) {
      options.keyProvider = [](bool) { return std::optional<QByteArray>(QByteArray(32, 'k')); };
    }
    zanvi::SecureStore secure(options);
    if (keys > 0) {
      zanvi::bench::seedOwnKeys(secure, keys);
    }
    if (signedIn) {
      zanvi::TokenStorage tokens(secure);
      QCoro::waitFor(tokens.saveTokens(QStringLiteral("bench-access"),
                                       QStringLiteral("bench@example.com"),
                                       QStringLiteral("bench-refresh")));
    }
  }

  QString path(const char* sub) const { return _dir.path() + QLatin1Char('/') + sub; }

  // A fresh copy of this folder's content for one start, so that no start sees what an
  // earlier one wrote.
  std::vector<std::string> environmentForOneStart() {
    _runs.emplace_back(std::make_unique<QTemporaryDir>());
    const QString run = _runs.back()->path();
    std::filesystem::copy(_dir.path().toStdString(), run.toStdString(),
                          std::filesystem::copy_options::recursive);
    return {"HOME=" + run.toStdString(), "XDG_CONFIG_HOME=" + run.toStdString() + "/config",
            "XDG_DATA_HOME=" + run.toStdString() + "/data",
            "XDG_RUNTIME_DIR=" + run.toStdString() + "/runtime"};
  }

 private:
  QTemporaryDir _dir;
  std::vector<std::unique_ptr<QTemporaryDir>> _runs;
};

// What every start is given: software rendering and no session bus unless a case adds one.
std::vector<std::string> baseEnvironment(const std::string& platform) {
  return {"QT_QPA_PLATFORM=" + platform, "QT_QUICK_BACKEND=software", "DBUS_SESSION_BUS_ADDRESS"};
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Ends the helper processes a case started, in the order given.
void stopHelpers(std::initializer_list<pid_t> pids) {
  for (pid_t pid : pids) {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
}

// An X display with a window manager for the X figures; nothing when Xvfb or openbox is missing.
class XDisplay {
 public:
  XDisplay() {
    if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/openbox", X_OK) != 0) {
      return;
    }
    const std::string display = ":" + std::to_string(90 + getpid() % 100);
    _xvfb =
        start({"/usr/bin/Xvfb", display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"}, {});
    const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
    for (int i = 0; i < 100 && access(socket.c_str(), F_OK) != 0; ++i) {
      std::this_thread::sleep_for(50ms);
    }
    _openbox = start({"/usr/bin/openbox"}, {"DISPLAY=" + display});
    std::this_thread::sleep_for(500ms);
    if (access(socket.c_str(), F_OK) == 0) {
      _display = display;
    }
  }
  ~XDisplay() { stopHelpers({_openbox, _xvfb}); }
  const std::string& display() const { return _display; }

 private:
  static pid_t start(std::vector<std::string> args, std::vector<std::string> env) {
    std::vector<char*> argv;
    for (std::string& arg : args) {
      argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> variables(env);
    for (char** each = environ; *each != nullptr; ++each) {
      variables.emplace_back(*each);
    }
    std::vector<char*> envp;
    for (std::string& variable : variables) {
      envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
  }

  pid_t _xvfb = -1;
  pid_t _openbox = -1;
  std::string _display;
};

// The program and the bare window in turns, `pairs` times, on `platform`; the medians, their
// ratios and the program's stage shares are the figures.
void startSideBySide(benchmark::State& state, const std::string& platform,
                     const std::vector<std::string>& extraEnv, int pairs) {
  const std::string program = besideSelf("zanvivpn");
  const std::string bare = besideSelf("bare_window");
  std::vector<double> bareMs, appMs, bareKb, appKb, bareCpu, appCpu;
  std::map<std::string, std::vector<double>> stageMs;
  DataFolder fresh;
  for (int i = 0; i < pairs; ++i) {
    const Trace bareRun = runTraced(bare, joined(baseEnvironment(platform), extraEnv), {"frame"});
    const Trace appRun = runTraced(
        program,
        joined(joined(baseEnvironment(platform), extraEnv), fresh.environmentForOneStart()),
        {"frame"});
    if (!bareRun.has("frame") || !appRun.has("frame")) {
      state.SkipWithError("a child drew no frame");
      return;
    }
    bareMs.push_back(bareRun.ms.at("frame"));
    bareKb.push_back(static_cast<double>(bareRun.kb.at("frame")));
    appMs.push_back(appRun.ms.at("frame"));
    appKb.push_back(static_cast<double>(appRun.kb.at("frame")));
    bareCpu.push_back(bareRun.cpuMs.at("frame"));
    appCpu.push_back(appRun.cpuMs.at("frame"));
    for (const auto& [stage, ms] : stagesToFrame(appRun.ms)) {
      stageMs[stage].push_back(ms);
    }
  }
  zanvi::bench::reportStartSideBySide(state, bareMs, appMs, bareKb, appKb);
  // CPU time to the frame: the same comparison, less moved by what else the machine runs.
  state.counters["cpu_ratio"] = median(appCpu) / median(bareCpu);
  for (const auto& [stage, values] : stageMs) {
    state.counters["stage_" + stage + "_pct"] = 100.0 * median(values) / median(appMs);
  }
}

int pairsFromEnvironment(int fallback) {
  const char* text = std::getenv("ZANVI_BENCH_PAIRS");
  return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

void BM_ProgramStartOffscreen(benchmark::State& state) {
  for (auto _ : state) {
    startSideBySide(state, "offscreen", {}, pairsFromEnvironment(15));
  }
}
BENCHMARK(BM_ProgramStartOffscreen)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ProgramStartXvfbOpenbox(benchmark::State& state) {
  for (auto _ : state) {
    XDisplay x;
    if (x.display().empty()) {
      state.SkipWithError("Xvfb or openbox is not installed");
      return;
    }
    startSideBySide(state, "xcb", {"DISPLAY=" + x.display()}, pairsFromEnvironment(15));
  }
}
BENCHMARK(BM_ProgramStartXvfbOpenbox)->Unit(benchmark::kMillisecond)->Iterations(1);

// 1 000 own keys and a signed-in session against neither, in turns; the first frame of the
// home screen needs neither.
void BM_ThousandKeysSignedInStart(benchmark::State& state) {
  for (auto _ : state) {
    const std::string program = besideSelf("zanvivpn");
    DataFolder none;
    DataFolder thousand(1000, true);
    std::vector<double> noneMs, thousandMs, noneKb, thousandKb;
    for (int i = 0; i < pairsFromEnvironment(15); ++i) {
      const Trace a = runTraced(
          program, joined(baseEnvironment("offscreen"), none.environmentForOneStart()), {"frame"});
      const Trace b = runTraced(
          program, joined(baseEnvironment("offscreen"), thousand.environmentForOneStart()),
          {"frame"});
      if (!a.has("frame") || !b.has("frame")) {
        state.SkipWithError("a child drew no frame");
        return;
      }
      noneMs.push_back(a.ms.at("frame"));
      thousandMs.push_back(b.ms.at("frame"));
      noneKb.push_back(static_cast<double>(a.kb.at("frame")));
      thousandKb.push_back(static_cast<double>(b.kb.at("frame")));
    }
    state.counters["none_ms"] = median(noneMs);
    state.counters["thousand_signed_in_ms"] = median(thousandMs);
    state.counters["start_ratio"] = median(thousandMs) / median(noneMs);
    state.counters["rss_ratio"] = median(thousandKb) / median(noneKb);
  }
}
BENCHMARK(BM_ThousandKeysSignedInStart)->Unit(benchmark::kMillisecond)->Iterations(1);

// A session bus of the bench's own where a child of this program takes the Secret Service's
// name and swallows every call: the keyring of a locked or hung desktop.
class SilentKeyring {
 public:
  SilentKeyring() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::string daemon = "/usr/bin/dbus-daemon";
    std::string session = "--session";
    std::string print = "--print-address";
    std::string nofork = "--nofork";
    std::vector<char*> argv{daemon.data(), session.data(), print.data(), nofork.data(), nullptr};
    if (posix_spawn(&_bus, daemon.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      _bus = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char c = 0;
    while (_bus > 0 && read(fds[0], &c, 1) == 1 && c != '\n') {
      _address += c;
    }
    close(fds[0]);
    if (_address.empty()) {
      return;
    }
    _holder = fork();
    if (_holder == 0) {
      std::string self = "/proc/self/exe";
      std::string child = "--silent-keyring";
      std::string bus = "DBUS_SESSION_BUS_ADDRESS=" + _address;
      std::vector<char*> holderArgv{self.data(), child.data(), nullptr};
      std::vector<char*> envp{bus.data(), nullptr};
      execve(self.c_str(), holderArgv.data(), envp.data());
      _exit(127);
    }
    std::this_thread::sleep_for(500ms);  // the name is taken
  }
  ~SilentKeyring() { stopHelpers({_holder, _bus}); }
  const std::string& address() const { return _address; }

 private:
  pid_t _bus = -1;
  pid_t _holder = -1;
  std::string _address;
};

class Swallow final : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

int silentKeyringChild(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Swallow swallow;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerVirtualObject(QStringLiteral("/"), &swallow, QDBusConnection::SubPath) ||
      !bus.registerService(QStringLiteral("org.freedesktop.secrets"))) {
    return 1;
  }
  return QCoreApplication::exec();
}

// A signed-in start while the keyring never answers, against one with no session bus at all:
// the first frame, and when the session is known ("session" and "keys": the store's answer).
void BM_SilentKeyringStart(benchmark::State& state) {
  for (auto _ : state) {
    SilentKeyring keyring;
    if (keyring.address().empty()) {
      state.SkipWithError("dbus-daemon could not be started");
      return;
    }
    const std::string program = besideSelf("zanvivpn");
    DataFolder signedIn(3, true, true);
    std::vector<double> noBusMs, silentMs, silentStoreMs;
    for (int i = 0; i < pairsFromEnvironment(5); ++i) {
      const Trace a = runTraced(
          program, joined(baseEnvironment("offscreen"), signedIn.environmentForOneStart()),
          {"frame", "keys"});
      const Trace b =
          runTraced(program,
                    joined(joined(baseEnvironment("offscreen"), signedIn.environmentForOneStart()),
                           {"DBUS_SESSION_BUS_ADDRESS=" + keyring.address()}),
                    {"frame", "keys"});
      if (!a.has("frame") || !b.has("frame") || !b.has("keys")) {
        state.SkipWithError("a child drew no frame or its store never answered");
        return;
      }
      noBusMs.push_back(a.ms.at("frame"));
      silentMs.push_back(b.ms.at("frame"));
      silentStoreMs.push_back(b.ms.at("keys"));
    }
    state.counters["no_bus_frame_ms"] = median(noBusMs);
    state.counters["silent_frame_ms"] = median(silentMs);
    state.counters["silent_store_answer_ms"] = median(silentStoreMs);
    state.counters["frame_ratio"] = median(silentMs) / median(noBusMs);
  }
}
BENCHMARK(BM_SilentKeyringStart)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--silent-keyring") == 0) {
    return silentKeyringChild(argc, argv);
  }
  // The program's server-list request after its first frame goes nowhere from here.
  if (unshare(CLONE_NEWNET) != 0) {
    std::fprintf(stderr, "start_bench: run as root (it needs a network namespace of its own)\n");
    return 1;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // for the store code that seeds the data folders
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
