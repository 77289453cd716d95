/*
 * Runs checkTunnel against a real HTTP server on the loopback interface and pins its decisions:
 * the trace page counts first, the connectivity address is the fallback, and the first reason
 * survives when both fail. Each test registers its answers before calling run, which blocks on the
 * Qt event loop while the server replies from its own thread.
 */
#include "app/core/vpn/tunnel_check.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "qt_test_support.h"
#include "unit/host/loopback.h"

namespace zanvi {
namespace {

using namespace std::chrono_literals;

// A local web server answering the two check paths as a test tells it to.
class CheckServer {
 public:
  CheckServer() {
    // Bound before the thread starts, so targets() has the port as soon as the constructor
    // returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~CheckServer() {
    // Makes listen_after_bind return; without it the join would wait forever.
    server_.stop();
    thread_.join();
  }
  void answer(const char* path, int status, std::string body) {
    // Captured by value, because the handler runs on the server's side after answer() has
    // returned.
    server_.Get(path, [status, body](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      res.set_content(body, "text/plain");
    });
  }
  TunnelCheckTargets targets() const {
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(port_);
    return {QUrl(origin + "/cdn-cgi/trace"), QUrl(origin + "/generate_204"), 2000ms};
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

TunnelCheck run(TunnelCheckTargets targets, std::optional<ProxyEndpoint> proxy = std::nullopt) {
  testing::ensureQtApp();
  return QCoro::waitFor(checkTunnel(std::move(targets), std::move(proxy)));
}

TEST(TunnelCheck, TracePageGivesTheExit) {
  CheckServer server;
  // The padding around the address must be trimmed, and the other fields must not show up in the
  // exit.
  server.answer("/cdn-cgi/trace", 200, "fl=1\nip= 198.51.100.4 \nts=1\nloc=DE\n");
  const TunnelCheck check = run(server.targets());
  EXPECT_TRUE(check.ok);
  EXPECT_EQ(check.exit(), "198.51.100.4 · DE");
}

TEST(TunnelCheck, ConnectivityEndpointStandsInForABrokenTrace) {
  CheckServer server;
  server.answer("/cdn-cgi/trace", 503, "busy");
  // A 204 proves that traffic passes but names no address, hence the empty exit.
  server.answer("/generate_204", 204, "");
  const TunnelCheck check = run(server.targets());
  EXPECT_TRUE(check.ok);
  EXPECT_EQ(check.exit(), "");
}

TEST(TunnelCheck, CaptivePortalIsNotTraffic) {
  CheckServer server;
  server.answer("/cdn-cgi/trace", 200, "<html>Sign in to the Wi-Fi</html>");
  // Status 200 is not enough on either path: the first body has no ip line, and the second reply
  // is not a 204.
  server.answer("/generate_204", 200, "<html>Sign in to the Wi-Fi</html>");
  const TunnelCheck check = run(server.targets());
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.detail, "непонятный ответ");
}

TEST(TunnelCheck, BothFailingKeepsTheFirstReason) {
  CheckServer server;
  server.answer("/cdn-cgi/trace", 502, "");
  server.answer("/generate_204", 404, "");
  EXPECT_EQ(run(server.targets()).detail, "HTTP 502");
}

TEST(TunnelCheck, RefusingProxyGivesTheSystemsMessage) {
  CheckServer server;
  server.answer("/cdn-cgi/trace", 200, "ip=1.2.3.4\n");
  const int closed = zanvi::testing::freePort();
  // The server itself would answer, so a failure shows that the request really went by way of the
  // proxy.
  const TunnelCheck check = run(server.targets(), ProxyEndpoint{"127.0.0.1", closed});
  EXPECT_FALSE(check.ok);
  ASSERT_TRUE(check.detail);
  EXPECT_FALSE(check.detail->isEmpty());
  EXPECT_NE(check.detail, "непонятный ответ");
}

TEST(TunnelCheck, TraceFieldTakesTheFirstMatchingLine) {
  // The key must match up to the equals sign, so "ipx" is skipped. An empty value differs from an
  // absent field.
  EXPECT_EQ(traceField("ipx=1\nip=2\nip=3", "ip"), "2");
  EXPECT_EQ(traceField("loc=\n", "loc"), "");
  EXPECT_EQ(traceField("h=x", "ip"), std::nullopt);
}

}  // namespace
}  // namespace zanvi
