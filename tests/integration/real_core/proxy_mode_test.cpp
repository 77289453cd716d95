// Proxy mode end to end with real bytes: each protocol row's key, imported from pasted text,
// connected by the app's tunnel controller through the real host module and the real core,
// against the real core as the server in the rig's server namespace.

#include <gtest/gtest.h>

#include <sstream>

#include "os/system_proxy.h"
#include "real_core.h"
#include "rig_test_support.h"

namespace zanvi::realcore {
namespace {

using namespace std::chrono_literals;
using testing::portFree;
using testing::spinFor;
using testing::spinUntil;

constexpr std::size_t kDownloadBytes = 4u << 20;
constexpr std::size_t kUploadBytes = 1u << 20;
// What the core's totals may add to the bytes of a request's body: the HTTP heads of the
// request and the answer, and the check's own requests.
constexpr qint64 kFramingSlack = 64 * 1024;

os::SystemProxyState systemProxy() {
  os::SystemProxyState state;
  os::readSystemProxy(state);
  return state;
}

class ProxyMode : public RigTest, public ::testing::WithParamInterface<ProtocolCase> {
 protected:
  // Connects with the row's key, checks the exit, carries a download and an upload through the
  // proxy core, compares the control API's totals and disconnects: the first thing that went
  // wrong, or empty. Disconnected at the end either way.
  std::string carryRealBytes(const ProtocolCase& row);
};

std::string ProxyMode::carryRealBytes(const ProtocolCase& row) {
  std::ostringstream why;
  auto failed = [&] {
    app_->pending = service().disconnect();
    reach(VpnConnectionState::disconnected, 10s);
    return why.str();
  };
  const os::SystemProxyState before = systemProxy();
  connect(importPasted("my key: " + row.link + " (from a friend)"));
  if (!reach(VpnConnectionState::connected, 15s)) {
    why << "not connected: " << service().errorMessageText().toStdString();
    return failed();
  }
  if (!systemProxy().enabled) {
    why << "the system proxy is off while connected";
    return failed();
  }
  // The tunnel check reaches the trace host through the server: it sees the server's address.
  const QString exit = QStringLiteral("%1 · %2").arg(kServerAddress, kTraceLocation);
  if (!spinUntil([&] { return service().exitText().has_value(); }, 25s) ||
      *service().exitText() != exit) {
    why << "the check's exit is \"" << service().exitText().value_or("none").toStdString()
        << "\", state " << int(service().state());
    return failed();
  }

  spinFor(1500ms);  // the check's own bytes reach the totals
  const VpnSessionStats start = service().stats();
  auto client = throughProxy(kTraceHost);
  httplib::Result down = client->Get("/bytes/" + std::to_string(kDownloadBytes));
  if (!down || down->body.size() != kDownloadBytes) {
    why << "download: "
        << (down ? "status " + std::to_string(down->status) + ", " +
                       std::to_string(down->body.size()) + " bytes"
                 : httplib::to_string(down.error()));
    return failed();
  }
  for (std::size_t i = 0; i < kDownloadBytes; i += 4099) {
    if (down->body[i] != static_cast<char>('a' + i % 23)) {
      why << "download: byte " << i << " differs";
      return failed();
    }
  }
  httplib::Result up =
      client->Post("/sink", std::string(kUploadBytes, 'u'), "application/octet-stream");
  if (!up || up->body != std::to_string(kUploadBytes)) {
    why << "upload: "
        << (up ? "status " + std::to_string(up->status) + ", answer " + up->body
               : httplib::to_string(up.error()));
    return failed();
  }

  // The totals of the real control API, as the app's one-second poll reads them.
  const qint64 downWant = start.bytesDown + static_cast<qint64>(kDownloadBytes);
  const qint64 upWant = start.bytesUp + static_cast<qint64>(kUploadBytes);
  spinUntil(
      [&] {
        return service().stats().bytesDown >= downWant && service().stats().bytesUp >= upWant;
      },
      5s);
  const VpnSessionStats totals = service().stats();
  if (totals.bytesDown < downWant || totals.bytesDown > downWant + kFramingSlack ||
      totals.bytesUp < upWant || totals.bytesUp > upWant + kFramingSlack) {
    why << "totals: down " << totals.bytesDown << " for " << downWant << ", up " << totals.bytesUp
        << " for " << upWant;
    return failed();
  }

  app_->pending = service().disconnect();
  if (!reach(VpnConnectionState::disconnected, 10s)) {
    why << "still " << int(service().state()) << " after the disconnect";
    return why.str();
  }
  const os::SystemProxyState after = systemProxy();
  if (!portFree(20808) || !portFree(20806)) {
    why << "the core still listens after the disconnect";
  } else if (after.enabled != before.enabled || after.server != before.server) {
    why << "the system proxy is " << after.enabled << " \"" << after.server << "\", was "
        << before.enabled << " \"" << before.server << "\"";
  }
  return why.str();
}

TEST_P(ProxyMode, ConnectsCarriesBytesCountsThemAndCleansUp) {
  EXPECT_EQ(carryRealBytes(GetParam()), "");
}

INSTANTIATE_TEST_SUITE_P(Protocols, ProxyMode, ::testing::ValuesIn(protocolCases(RigServer{})),
                         [](const auto& info) { return info.param.name; });

// The routing modes with a list: a listed domain goes through the server, an unlisted one
// directly from the client (the target host tells by the address it sees).
struct RoutingCase {
  const char* name;
  DomainRoutingMode mode;
  const char* listedExit;
  const char* unlistedExit;
};

void PrintTo(const RoutingCase& c, std::ostream* out) {
  *out << c.name;
}

class DomainRouting : public RigTest, public ::testing::WithParamInterface<RoutingCase> {};

TEST_P(DomainRouting, SendsEachDomainTheWayTheModeSays) {
  connect(importPasted(caseNamed("vless_tcp_tls").link),
          DomainRoutingRule{GetParam().mode, {kListedHost}});
  ASSERT_TRUE(reach(VpnConnectionState::connected, 15s))
      << service().errorMessageText().toStdString();
  EXPECT_EQ(exitAddressVia(*throughProxy(kListedHost)), GetParam().listedExit);
  EXPECT_EQ(exitAddressVia(*throughProxy(kUnlistedHost)), GetParam().unlistedExit);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DomainRouting,
    ::testing::Values(RoutingCase{"onlySelected", DomainRoutingMode::onlySelected, kServerAddress,
                                  kClientAddress},
                      RoutingCase{"excludeSelected", DomainRoutingMode::excludeSelected,
                                  kClientAddress, kServerAddress}),
    [](const auto& info) { return std::string(info.param.name); });

// The configuration's remote DNS (1.1.1.1 through the proxy) and remote rule sets have nowhere
// to go: no namespace of the rig has a default route, and the core's lookups stay in the rig.
TEST_F(RigTest, NothingCanLeaveTheRig) {
  EXPECT_FALSE(theRig()->anyDefaultRoute());
  for (const char* outside : {"1.1.1.1", "2606:4700:4700::1111"}) {
    RunResult route = run({"ip", "route", "get", outside});
    EXPECT_NE(route.exitCode, 0) << outside << " has a route: " << route.output;
  }
}

}  // namespace
}  // namespace zanvi::realcore
