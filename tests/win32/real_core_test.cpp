// The real sing-box, cross-built for Windows, under the host module and the service's core
// launcher: a proxy-mode connection through a real VPN server on loopback, counted by the real
// control API, and the tunnel core's start-up failure where there is no TUN driver (Wine).
// tests/win32/run builds the cores, runs the server (the Linux build of the same core) and hands
// everything over in the environment; without it every case fails and says why.

#include <windows.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "channel/binary_messenger.h"
#include "channel/desktop_vless_protocol.h"
#include "channel/method_channel.h"
#include "core_launch/core_program.h"
#include "core_launch/log_tail.h"
#include "core_launch/tun_config.h"
#include "host/desktop_vless/desktop_vless.h"
#include "os/tcp.h"
#include "service/core_launcher.h"
#include "service/service_paths.h"
#include "win32/scripted_server.h"
#include "win32/win_test_support.h"

namespace zanvi {
namespace {

using namespace std::chrono_literals;
using channel::MethodReply;
using channel::Value;
using channel::ValueList;
using channel::ValueMap;
using test::readFile;
using test::TempFolder;

std::string environment(const char* name) {
  wchar_t value[4096] = {};
  const DWORD length = ::GetEnvironmentVariableW(os::win32::widen(name).c_str(), value, 4096);
  return length == 0 || length >= 4096 ? std::string() : os::win32::narrow(std::wstring(value));
}

// What tools/windows-tests hands over, as Windows paths.
struct RealCoreRig {
  std::string core;         // sing-box.exe, built for Windows by tools/build-core
  std::string proxyConfig;  // the engine's configuration for a link to the rig's server
  std::string serverLog;    // the rig server's log
  std::string targetHost;   // a name only the rig server resolves, to 127.0.0.1
  std::string tunConfig;    // the shipped sing-box-tun.json
  std::string error;        // why the rig is not complete; empty when it is

  static RealCoreRig fromEnvironment() {
    RealCoreRig rig{environment("ZANVI_WINDOWS_CORE"),   environment("ZANVI_RIG_CLIENT_CONFIG"),
                    environment("ZANVI_RIG_SERVER_LOG"), environment("ZANVI_RIG_TARGET_HOST"),
                    environment("ZANVI_TUN_CONFIG"),     environment("ZANVI_REAL_CORE_ERROR")};
    if (rig.error.empty() &&
        (rig.core.empty() || rig.proxyConfig.empty() || rig.serverLog.empty() ||
         rig.targetHost.empty() || rig.tunConfig.empty())) {
      rig.error = "the real core's rig is missing: run these cases through tools/windows-tests";
    }
    return rig;
  }
};

bool copyFile(const std::string& from, const std::string& to) {
  return ::CopyFileW(os::win32::widen(from).c_str(), os::win32::widen(to).c_str(), FALSE) != 0;
}

bool listening(int port) {
  return os::TcpStream::connectIpv4(core::kLoopback, port, 1000ms).has_value();
}

// A start-up failure text split up: "<name> завершился сразу после запуска (код N)." and, after
// a line feed, the rest. Empty when the text does not begin so.
struct EarlyExit {
  std::string code;
  std::string rest;
};

std::optional<EarlyExit> earlyExit(const std::string& text, const std::string& name) {
  const std::string head = name + " завершился сразу после запуска (код ";
  const std::size_t codeEnd = text.find(").\n", head.size());
  if (text.rfind(head, 0) != 0 || codeEnd == std::string::npos) {
    return std::nullopt;
  }
  EarlyExit exit{text.substr(head.size(), codeEnd - head.size()), text.substr(codeEnd + 3)};
  if (exit.code.empty() || exit.code.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return exit;
}

// The two totals of a "stats" answer, as the app reads them.
std::optional<std::pair<std::int64_t, std::int64_t>> totalsOf(const Value& stats) {
  const auto* list = stats.as<ValueList>();
  if (list == nullptr || list->size() != 2 || !(*list)[0].as<std::int64_t>() ||
      !(*list)[1].as<std::int64_t>()) {
    return std::nullopt;
  }
  return std::pair{*(*list)[0].as<std::int64_t>(), *(*list)[1].as<std::int64_t>()};
}

// The app's end of the channel to a real host module, answered on this thread's loop.
class HostModule {
 public:
  explicit HostModule(host::HostConfig config)
      : ui_(std::make_shared<host::PlainUiLoop>()),
        app_(link_.second(), std::string(channel::desktop_vless::kChannelName)) {
    app_.setMethodCallHandler([](channel::MethodCall, std::unique_ptr<channel::MethodResult>) {});
    module_ = host::RegisterDesktopVless(link_.first(), ui_, std::move(config));
  }

  MethodReply call(const std::string& method, Value args = {},
                   std::chrono::milliseconds limit = 15s) {
    // Shared: a reply that comes after the limit still has somewhere to land.
    auto reply = std::make_shared<std::optional<MethodReply>>();
    app_.invokeMethod(method, std::move(args), [reply](const MethodReply& r) { *reply = r; });
    if (!ui_->runUntil([&] { return reply->has_value(); }, limit)) {
      return MethodReply::error("test", method + " unanswered");
    }
    return **reply;
  }

  // Reads "stats" until `enough` holds for the two totals or `limit` passes; the last answer.
  Value statsUntil(const std::function<bool(std::int64_t, std::int64_t)>& enough,
                   std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const Value stats = call(std::string(channel::desktop_vless::method::kStats)).result;
      if (const auto totals = totalsOf(stats); totals && enough(totals->first, totals->second)) {
        return stats;
      }
      if (std::chrono::steady_clock::now() >= end) {
        return stats;
      }
      ui_->runFor(200ms);
    }
  }

 private:
  std::shared_ptr<host::PlainUiLoop> ui_;
  channel::InProcessLink link_;
  channel::MethodChannel app_;
  std::unique_ptr<host::DesktopVlessModule> module_;
};

std::string replyText(const MethodReply& reply) {
  return reply.code + ": " + reply.message.value_or("");
}

// One HTTP request through the proxy core's mixed inbound; the whole answer.
std::string requestThroughProxy(const std::string& url) {
  auto stream = os::TcpStream::connectIpv4(core::kLoopback, core::kMixedPort, 10s);
  if (!stream) {
    return "no connection to the mixed inbound";
  }
  const std::string host = url.substr(7, url.find('/', 7) - 7);
  const std::string request =
      "GET " + url + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
  if (stream->send(request) != static_cast<long>(request.size())) {
    return "the request was not sent";
  }
  std::string answer;
  char chunk[16384];
  for (long n; (n = stream->receive(chunk, sizeof chunk)) > 0;) {
    answer.append(chunk, static_cast<std::size_t>(n));
  }
  return answer;
}

TEST(RealProxyCore, CarriesARequestThroughTheServerCountsItAndStops) {
  const RealCoreRig rig = RealCoreRig::fromEnvironment();
  ASSERT_EQ(rig.error, "");
  std::string configText = readFile(rig.proxyConfig);
  if (test::runningUnderWine()) {
    // The configuration binds the core's dials to the default route's interface, which the
    // core finds through GetAdaptersAddresses; Wine answers that call with ERROR_INVALID_DATA,
    // so the core would dial nothing. Under Wine only, the core dials unbound.
    const std::string bind = "\"auto_detect_interface\": true,";
    const std::size_t at = configText.find(bind);
    ASSERT_NE(at, std::string::npos) << configText;
    configText.erase(at, bind.size());
    std::cout << "under Wine the core dials without binding to the default interface\n";
  }
  // Nothing may leave the machine: the one server the proxy core dials is the rig's, on
  // loopback, and the target is a name only that server resolves (the server refuses every
  // other destination), so the configuration's remote DNS is never asked.
  // (The JSON library's imported target would put the build machine's /usr/include on the
  // Windows compiler's path; the engine's layout is fixed, so a scan of the text does.)
  const std::size_t outbounds = configText.find("\"outbounds\"");
  const std::size_t route = configText.find("\"route\"", outbounds);
  ASSERT_TRUE(outbounds != std::string::npos && route != std::string::npos) << configText;
  std::vector<std::string> servers;
  const std::string key = "\"server\": \"";
  for (std::size_t at = configText.find(key, outbounds); at < route;
       at = configText.find(key, at + 1)) {
    const std::size_t start = at + key.size();
    servers.push_back(configText.substr(start, configText.find('"', start) - start));
  }
  EXPECT_EQ(servers, std::vector<std::string>{std::string(core::kLoopback)}) << configText;
  ASSERT_FALSE(listening(core::kMixedPort)) << "something else holds the mixed port";

  TempFolder temp;
  const std::string app = temp / "app";
  ASSERT_TRUE(::CreateDirectoryW(os::win32::widen(app).c_str(), nullptr));
  ASSERT_TRUE(copyFile(rig.core, app + "\\" + core::programFile(core::kProxyCoreProgram)));
  host::HostConfig hostConfig;
  hostConfig.dataFolder = temp / "data";
  hostConfig.appFolder = app;
  hostConfig.hostProgramPath = app + "\\zanvivpn.exe";
  hostConfig.pipeName = "\\\\.\\pipe\\zanvi-real-core-test";
  hostConfig.serviceName = "zanvivpn-real-core-test";
  hostConfig.isElevated = [] { return false; };
  HostModule module(hostConfig);

  const MethodReply connected =
      module.call(std::string(channel::desktop_vless::method::kConnect),
                  Value(ValueMap{{"config", Value(configText)}, {"tunnel", Value(false)}}));
  ASSERT_EQ(connected.kind, MethodReply::Kind::success)
      << replyText(connected) << "\n"
      << core_launch::ReadCleanTail(hostConfig.coreLogPath());

  const std::string body(256 * 1024, 'z');
  test::ScriptedServer target({"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                               "\r\nConnection: close\r\n\r\n" + body});
  const std::string authority = rig.targetHost + ":" + std::to_string(target.port());
  const std::string answer = requestThroughProxy("http://" + authority + "/wine");
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer.substr(0, 400);
  EXPECT_TRUE(answer.size() >= body.size() &&
              answer.compare(answer.size() - body.size(), body.size(), body) == 0)
      << answer.size() << " bytes: " << answer.substr(0, 400);
  EXPECT_EQ(target.request().rfind("GET /wine HTTP/1.1\r\n", 0), 0u) << target.request();
  // The name reached the server as a name: the request went through it.
  EXPECT_NE(readFile(rig.serverLog).find("inbound connection to " + authority), std::string::npos)
      << readFile(rig.serverLog);

  // "stats" reads the real control API: the body went down through the core.
  const Value stats = module.statsUntil(
      [&](std::int64_t up, std::int64_t down) {
        return up > 0 && down >= static_cast<std::int64_t>(body.size());
      },
      5s);
  const auto totals = totalsOf(stats);
  ASSERT_TRUE(totals.has_value()) << "stats answered no totals";
  EXPECT_GT(totals->first, 0);
  EXPECT_GE(totals->second, static_cast<std::int64_t>(body.size()));

  const MethodReply stopped = module.call(std::string(channel::desktop_vless::method::kDisconnect));
  EXPECT_EQ(stopped.kind, MethodReply::Kind::success) << replyText(stopped);
  EXPECT_FALSE(listening(core::kMixedPort)) << "the core still listens after the disconnect";
  EXPECT_FALSE(listening(core::kControlPort)) << "the control API still answers";
  EXPECT_EQ(module.call(std::string(channel::desktop_vless::method::kStats)).result, Value());
}

TEST(RealTunnelCore, UnderWineItsStartFailureNamesItsCodeAndLogTail) {
  const RealCoreRig rig = RealCoreRig::fromEnvironment();
  ASSERT_EQ(rig.error, "");
  if (!test::runningUnderWine()) {
    GTEST_SKIP() << "Windows has the TUN driver this core would take the machine's traffic with; "
                    "only Wine makes it fail";
  }
  TempFolder temp;
  const service::ServicePaths paths =
      service::ServicePaths::forProgram(temp / core::programFile(core::kServiceProgram));
  ASSERT_TRUE(copyFile(rig.core, paths.coreProgram));
  ASSERT_TRUE(copyFile(rig.tunConfig, paths.tunConfig));

  service::CoreLauncher launcher(paths);
  const core_launch::TunnelHop hop{
      "AAAAAAAAAAAAAAAAAAAAAA==", temp / core::programFile(core::kProxyCoreProgram), {}};
  const core_launch::LaunchOutcome outcome = launcher.startCore(7, hop);
  // A core that survives the start-up wait counts as started: failing means it ended within it.
  ASSERT_FALSE(outcome.ok);
  EXPECT_EQ(launcher.owner(), 0u);
  const auto exit = earlyExit(outcome.failure, core::programFile(core::kTunnelCoreProgram));
  ASSERT_TRUE(exit.has_value()) << outcome.failure;
  EXPECT_NE(exit->code, "0");
  // The cleaned tail of the core's own log: its last lines, without carriage returns or colour
  // escapes (under Wine it stops at the missing TUN driver).
  const std::string log = readFile(paths.coreLog);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(exit->rest, core_launch::ReadCleanTail(paths.coreLog));
  std::string trimmed = log;
  while (!trimmed.empty() && std::string_view("\r\n ").find(trimmed.back()) != std::string::npos) {
    trimmed.pop_back();
  }
  const std::string lastLine = trimmed.substr(trimmed.find_last_of('\n') + 1);
  EXPECT_TRUE(exit->rest.ends_with(lastLine)) << exit->rest;
  EXPECT_EQ(exit->rest.find_first_of("\r\x1b"), std::string::npos) << exit->rest;
}

}  // namespace
}  // namespace zanvi
