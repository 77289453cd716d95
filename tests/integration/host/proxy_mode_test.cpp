// Proxy mode with the stand-in core: connect, disconnect, failures, the log
// forwarding and the ordering of calls on the serial worker.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "module_fixture.h"
#include "os/run_once.h"

namespace zanvi::host::testing {
namespace {

using channel::MethodReply;
using channel::Value;
using channel::ValueList;
using channel::ValueMap;
using zanvi::testing::readFile;
using zanvi::testing::TestHome;

// Environment knobs of the stand-in, set only around the connect that
// starts it (the child inherits them).
class StandInEnv {
 public:
  // Changes the environment of the test process itself. Only the pointers to the names are kept,
  // so these must outlive the object, as string literals do.
  StandInEnv(std::initializer_list<std::pair<const char*, const char*>> vars) {
    for (auto [name, value] : vars) {
      setenv(name, value, 1);
      names_.push_back(name);
    }
  }
  ~StandInEnv() {
    for (const char* name : names_) {
      unsetenv(name);
    }
  }

 private:
  std::vector<const char*> names_;
};

using ProxyMode = ModuleTest;

// A core that survives its start-up wait has not always read its configuration yet: the file
// stays until the core answers, and goes then.
TEST_F(ProxyMode, ACoreSlowToReadItsConfigurationStillGetsIt) {
  {
    // The block ends the setting as soon as connect has answered; the core keeps the copy it got
    // when it was started.
    StandInEnv env{{"FAKE_CORE_READ_CONFIG_AFTER_MS", "1800"}};
    ASSERT_EQ(call("connect", connectArgs()), MethodReply::success(Value(true)));
  }
  EXPECT_FALSE(std::filesystem::exists(config_.configPath()));
  auto stats = call("stats");
  ASSERT_EQ(stats.kind, MethodReply::Kind::success);
  // as() gives null for a result of another kind, such as the empty value that "stats" returns
  // when no core runs.
  EXPECT_NE(stats.result.as<ValueList>(), nullptr) << "the core's control API answers";
  EXPECT_EQ(readFile(config_.coreLogPath()).find("FATAL"), std::string::npos)
      << readFile(config_.coreLogPath());
  EXPECT_EQ(call("disconnect"), MethodReply::success(Value(true)));
}

TEST_F(ProxyMode, ConnectStartsTheCoreAndPointsTheProxyAtIt) {
  // Leaves a log behind with ordinary permissions, so the checks below show that connect both
  // empties an existing file and narrows its mode to 0600.
  std::ofstream(config_.coreLogPath()) << "line of an older run\n";
  ASSERT_EQ(call("connect", connectArgs()), MethodReply::success(Value(true)));

  // The core serves what it read, and the file with the key's secret is gone since.
  EXPECT_FALSE(std::filesystem::exists(config_.configPath()));
  struct stat st {};
  ASSERT_EQ(stat(config_.coreLogPath().c_str(), &st), 0);
  // The mask drops the file type bits, which st_mode holds as well.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the core's log names every destination";
  EXPECT_EQ(readFile(config_.coreLogPath()).find("older run"), std::string::npos);
  EXPECT_TRUE(proxyOn());
  EXPECT_NE(readFile(TestHome::instance().keyfile()).find("port=" + std::to_string(mixedPort_)),
            std::string::npos);
  // While the proxy is on, an autostart entry calls the host program to clear it; the disconnect
  // below has to remove that entry again.
  EXPECT_NE(readFile(TestHome::instance().autostartEntry())
                .find("Exec=\"" + config_.hostProgramPath + "\" \"--clear-stale-proxy\""),
            std::string::npos);

  auto stats = call("stats");
  ASSERT_EQ(stats.kind, MethodReply::Kind::success);
  const auto* totals = stats.result.as<ValueList>();
  // Ends the test here, since the lines below read through the pointer and index both elements.
  ASSERT_NE(totals, nullptr);
  ASSERT_EQ(totals->size(), 2u);
  EXPECT_TRUE((*totals)[0].is<std::int64_t>());
  EXPECT_TRUE((*totals)[1].is<std::int64_t>());

  // The core's start-up lines reach the app on the next ticks.
  EXPECT_TRUE(runUntil([&] { return !logLines().empty(); }, std::chrono::milliseconds{2500}));

  ASSERT_EQ(call("disconnect"), MethodReply::success(Value(true)));
  EXPECT_FALSE(proxyOn());
  EXPECT_FALSE(os::runOnceExists(os::kClearProxyRunOnceEntry));
  // Without a core the answer is a success with an empty value, not an error.
  EXPECT_EQ(call("stats"), MethodReply::success(Value()));
}

TEST_F(ProxyMode, TakenPortFailsWithTheCoresOwnComplaint) {
  // The test takes the mixed port itself, so the core cannot bind it.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(mixedPort_));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  listen(fd, 1);

  auto reply = call("connect", connectArgs());
  // Closed only after the answer, since the port must stay taken for as long as the core tries it.
  close(fd);
  ASSERT_EQ(reply.kind, MethodReply::Kind::error);
  EXPECT_EQ(reply.code, "core_start_failed");
  const std::string& text = *reply.message;
  // The message has three parts: the host's sentence with the exit code, the core's own output,
  // and a hint naming the port. Searching backwards from position 0 can match only at the very
  // start, so this checks the prefix; the hint is compared with the tail.
  EXPECT_EQ(text.rfind("zanvivpn-core завершился сразу после запуска (код 1).\n", 0), 0u) << text;
  EXPECT_NE(text.find("address already in use"), std::string::npos) << text;
  const std::string hint = "\nПроверьте, что порт " + std::to_string(mixedPort_) + " не занят.";
  EXPECT_EQ(text.substr(text.size() - hint.size()), hint);
  EXPECT_FALSE(proxyOn());
}

// A core that is gone or cannot run is named with its full path, and nothing is left running.
TEST_F(ProxyMode, AnUnusableCoreIsNamedWithItsPath) {
  const std::string core = config_.appFolder + "/zanvivpn-core";
  const std::string missing =
      core + " не найден рядом с приложением — переустановите пакет zanvivpn.";
  const std::string notExecutable = core +
                                    " рядом с приложением не запускается: у файла нет права на "
                                    "запуск — переустановите пакет zanvivpn.";
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::string text;
  };
  // The first row does nothing because the loop has already removed the core. A folder or a
  // dangling link in its place is reported like a missing file; only a real file without execute
  // rights gets the other text.
  const std::vector<Case> cases = {
      {"removed", [] {}, missing},
      {"a folder in its place", [&] { std::filesystem::create_directory(core); }, missing},
      {"a link to nothing",
       [&] { std::filesystem::create_symlink(config_.appFolder + "/gone", core); }, missing},
      {"no execute bits",
       [&] {
         // A copy, because changing permissions through a link would change the shared program it
         // points to.
         std::filesystem::copy_file(FAKE_CORE_PATH, core);
         std::filesystem::permissions(
             core, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                       std::filesystem::perms::group_read | std::filesystem::perms::others_read);
       },
       notExecutable},
  };
  for (const Case& c : cases) {
    // Removes the link itself and not its target, and also clears the folder or file that the row
    // before has left.
    std::filesystem::remove_all(core);
    c.damage();
    EXPECT_EQ(call("connect", connectArgs()), MethodReply::error("core_start_failed", c.text))
        << c.what;
    EXPECT_FALSE(proxyOn()) << c.what;
  }
  // Put back, the same module connects.
  std::filesystem::remove_all(core);
  std::filesystem::create_symlink(FAKE_CORE_PATH, core);
  EXPECT_EQ(call("connect", connectArgs()), MethodReply::success(Value(true)));
  EXPECT_EQ(call("disconnect"), MethodReply::success(Value(true)));
}

TEST_F(ProxyMode, ACrashIsReportedByTheNextTick) {
  {
    // The crash must come after the start-up wait, so that connect still answers true and the exit
    // is found by the watching and not by connect.
    StandInEnv env{{"FAKE_CORE_CRASH_AFTER_MS", "1300"}, {"FAKE_CORE_CRASH_CODE", "3"}};
    ASSERT_EQ(call("connect", connectArgs()), MethodReply::success(Value(true)));
  }
  ASSERT_TRUE(runUntil([&] { return !events_.empty() && events_.back().name == "exited"; },
                       std::chrono::milliseconds{4000}));
  // Three events are expected at the end, in this order: the core's last line, the host's error
  // line and "exited". The check also keeps the index size() - 2 below in range.
  ASSERT_GE(events_.size(), 3u);
  EXPECT_EQ(events_.back().argument, Value(std::int32_t{3}));
  const Event& error = events_[events_.size() - 2];
  EXPECT_EQ(error.name, "log");
  EXPECT_EQ(error.argument, Value("ERROR Ядро Zanvi VPN неожиданно завершилось (код 3)."));
  // The core's last words came first.
  auto lines = logLines();
  // The host's error is itself a log line and the last one, so the core's last words are one
  // before it.
  EXPECT_NE(lines[lines.size() - 2].find("crashing"), std::string::npos) << lines[lines.size() - 2];
  EXPECT_FALSE(proxyOn());
  EXPECT_FALSE(os::runOnceExists(os::kClearProxyRunOnceEntry));

  // Watching is off: nothing more arrives.
  auto count = events_.size();
  ui_->runFor(std::chrono::milliseconds{1200});
  EXPECT_EQ(events_.size(), count);
}

TEST_F(ProxyMode, AFloodIsCutToThirtyLinesATick) {
  {
    // At 100 lines a second the 3.5 seconds below bring about 350 lines, far more than the limit
    // lets through.
    StandInEnv env{{"FAKE_CORE_LOG_LINES_PER_SEC", "100"}};
    ASSERT_EQ(call("connect", connectArgs()), MethodReply::success(Value(true)));
  }
  ui_->runFor(std::chrono::milliseconds{3500});
  std::map<int, int> perTick;
  for (const auto& e : events_) {
    // The counter goes up before the tick's work runs, so events sent during a tick carry that
    // tick's own number.
    ++perTick[e.tick];
  }
  int most = 0;
  for (auto [tick, count] : perTick) {
    most = std::max(most, count);
  }
  EXPECT_EQ(most, 30);  // the flood filled ticks, and none went beyond
  // With a single group the limit could just as well be one for the whole run; a second group
  // shows that forwarding goes on.
  EXPECT_GE(perTick.size(), 2u);
}

TEST_F(ProxyMode, TwoConnectsRunInOrderAndBothAnswer) {
  auto first = send("connect", connectArgs());
  // Sent before the loop has run, so the first connect is still unanswered. The second must
  // succeed as well and leave a working core, proxy and log forwarding behind.
  auto second = send("connect", connectArgs());
  ASSERT_TRUE(runUntil([&] { return second->has_value(); }, std::chrono::milliseconds{6000}));
  ASSERT_TRUE(first->has_value());  // answered before the second
  EXPECT_EQ(**first, MethodReply::success(Value(true)));
  EXPECT_EQ(**second, MethodReply::success(Value(true)));
  EXPECT_EQ(call("stats").kind, MethodReply::Kind::success);
  EXPECT_TRUE(proxyOn());
  EXPECT_TRUE(runUntil([&] { return !logLines().empty(); }, std::chrono::milliseconds{2500}));
}

TEST_F(ProxyMode, DisconnectRightAfterConnectLeavesNothingRunning) {
  auto connect = send("connect", connectArgs());
  auto disconnect = send("disconnect");
  ASSERT_TRUE(runUntil([&] { return disconnect->has_value(); }, std::chrono::milliseconds{6000}));
  // Read without a wait of its own: calls are answered in order, so the answer to disconnect
  // implies this one. The connect is not cancelled but completes and is then undone.
  EXPECT_EQ(**connect, MethodReply::success(Value(true)));
  EXPECT_EQ(**disconnect, MethodReply::success(Value(true)));
  EXPECT_FALSE(proxyOn());
  EXPECT_EQ(call("stats"), MethodReply::success(Value()));
  ui_->runFor(std::chrono::milliseconds{1200});
  EXPECT_TRUE(events_.empty());  // watching never came on
}

TEST_F(ProxyMode, BadArgsAnswerAtOnceEvenWhileAConnectRuns) {
  auto running = send("connect", connectArgs());
  // No arguments at all, an empty text and a number in place of the text: all three count as a
  // missing configuration.
  for (const Value& args : {Value(), Value(ValueMap{{"config", Value("")}}),
                            Value(ValueMap{{"config", Value(std::int32_t{1})}})}) {
    auto bad = send("connect", args);
    // The loop has not run since the send, so a value here can only have been delivered inside
    // send() itself.
    ASSERT_TRUE(bad->has_value());  // answered on the spot, nothing queued
    EXPECT_EQ(**bad, MethodReply::error("bad_args", "config missing"));
  }
  EXPECT_FALSE(running->has_value());
  ASSERT_TRUE(runUntil([&] { return running->has_value(); }, std::chrono::milliseconds{6000}));
  EXPECT_EQ(**running, MethodReply::success(Value(true)));
}

TEST_F(ProxyMode, ATunnelFlagOfTheWrongKindMeansProxyMode) {
  // Built by hand because connectArgs() puts a real boolean there. The text "true" is not
  // converted; the flag counts as not set and the call still succeeds.
  Value args(ValueMap{{"config", Value(coreConfig())}, {"tunnel", Value("true")}});
  ASSERT_EQ(call("connect", args), MethodReply::success(Value(true)));
  EXPECT_TRUE(proxyOn());
}

TEST_F(ProxyMode, FixedAndImmediateAnswers) {
  EXPECT_EQ(call("network.check"),
            MethodReply::success(Value(ValueMap{{"defaultInterface", Value("")},
                                                {"physicalInterface", Value("")},
                                                {"otherVpn", Value(false)},
                                                {"connectedVpns", Value(ValueList{})},
                                                {"vpnApps", Value(ValueList{})}})));
  EXPECT_EQ(call("network.stopVpn", Value(ValueMap{{"name", Value("x")}})),
            MethodReply::success(Value(false)));
  EXPECT_EQ(call("apps.list"), MethodReply::success(Value(ValueList{})));
  EXPECT_EQ(call("apps.icon", Value(ValueMap{{"path", Value("/x")}})),
            MethodReply::success(Value()));
  // An unknown name is told apart from a known method that has nothing to return, which answers
  // success with an empty value.
  EXPECT_EQ(call("apps.unknown").kind, MethodReply::Kind::notImplemented);
  EXPECT_EQ(call("stats"), MethodReply::success(Value()));  // no core
  // A missing port and the two values just outside the valid range of 1 to 65535. These give an
  // empty success, unlike the "bad_args" of connect.
  for (const Value& args :
       {Value(ValueMap{{"host", Value("127.0.0.1")}}),
        Value(ValueMap{{"host", Value("127.0.0.1")}, {"port", Value(0)}}),
        Value(ValueMap{{"host", Value("127.0.0.1")}, {"port", Value(65536)}})}) {
    EXPECT_EQ(call("probe.tcp", args), MethodReply::success(Value()));
  }
}

TEST_F(ProxyMode, NothingIsAnsweredAfterShutdown) {
  ASSERT_EQ(call("connect", connectArgs()), MethodReply::success(Value(true)));
  // Only the channel is shut down; the module object lives on until teardown. The proxy must be
  // off as soon as this returns, without the loop running.
  module_->shutdownChannel();
  EXPECT_FALSE(proxyOn());
  auto events = events_.size();
  auto disconnect = send("disconnect");
  auto stats = send("stats");
  // Gives the loop time to deliver a late reply or event, so that the empty slots below mean
  // something.
  ui_->runFor(std::chrono::milliseconds{1300});
  EXPECT_FALSE(disconnect->has_value());
  EXPECT_FALSE(stats->has_value());
  EXPECT_EQ(events_.size(), events);
}

TEST_F(ProxyMode, WithoutAUiLoopEveryCallIsServedOnTheSpot) {
  // The first module has to release the link before another is attached to the same end.
  module_.reset();
  module_ = std::make_unique<DesktopVlessModule>(link_->first(), nullptr, config_);
  auto connect = send("connect", connectArgs());
  // No runUntil here: without a loop to post to, the whole connect must be finished by the time
  // send() returns. The same holds for the two calls below.
  ASSERT_TRUE(connect->has_value());
  EXPECT_EQ(**connect, MethodReply::success(Value(true)));
  EXPECT_TRUE(proxyOn());
  auto stats = send("stats");
  ASSERT_TRUE(stats->has_value());
  EXPECT_EQ(stats->value().kind, MethodReply::Kind::success);
  auto disconnect = send("disconnect");
  ASSERT_TRUE(disconnect->has_value());
  EXPECT_FALSE(proxyOn());
}

}  // namespace
}  // namespace zanvi::host::testing
