/*
 * Runs checkTunnel against a web server on the loopback address and compares the resulting
 * TunnelCheck with what that server was told to send. A test registers its answers on a
 * CheckServer, passes the server's two URLs and a time limit to run(), which blocks until the
 * coroutine ends, and then reads ok, exit() or detail. The trace path supplies the exit address,
 * the 204 path is the fallback, and when both fail the first reason is kept. Answers must be
 * registered before run() sends its request. The last test calls the line parser traceField
 * directly.
 */
#include "app/core/vpn/tunnel_check.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "unit/app/support/qt_test_support.h"
#include "unit/host/loopback.h"

namespace zanvi {
namespace {

using namespace std::chrono_literals;

// A local web server answering the two check paths as a test tells it to.
class CheckServer {
 public:
  CheckServer() {
    // Binding before the thread starts means port_ already holds the chosen port when targets()
    // builds its URLs.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~CheckServer() {
    // stop() has to come before join(): it makes listen_after_bind() return, and join() would
    // otherwise wait forever. A std::thread destroyed while still joinable ends the program.
    server_.stop();
    thread_.join();
  }
  void answer(const char* path, int status, std::string body) {
    // The handler runs later on a server thread, after answer() has returned, so it keeps its own
    // copies of status and body.
    server_.Get(path, [status, body](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      res.set_content(body, "text/plain");
    });
  }
  // Sends the head after `headDelay` and the body `bodyDelay` after the head.
  void answerSlowly(const char* path, std::chrono::milliseconds headDelay,
                    std::chrono::milliseconds bodyDelay, std::string body) {
    server_.Get(path, [=](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(headDelay);
      // The body's size is given up front, so the head can be sent before the provider runs. The
      // provider's sleep therefore delays the body alone. It is called after the outer handler has
      // returned, hence its own copies of body and bodyDelay.
      res.set_content_provider(body.size(), "text/plain",
                               [=](size_t, size_t, httplib::DataSink& sink) {
                                 std::this_thread::sleep_for(bodyDelay);
                                 return sink.write(body.data(), body.size());
                               });
    });
  }
  TunnelCheckTargets targets(std::chrono::milliseconds limit = 2000ms) const {
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(port_);
    return {QUrl(origin + "/cdn-cgi/trace"), QUrl(origin + "/generate_204"), limit};
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// The Qt application must exist before waitFor(), which spins an event loop until the task
// finishes.
TunnelCheck run(TunnelCheckTargets targets, std::optional<ProxyEndpoint> proxy = std::nullopt) {
  testing::ensureQtApp();
  return QCoro::waitFor(checkTunnel(std::move(targets), std::move(proxy)));
}

TEST(TunnelCheck, TracePageGivesTheExit) {
  CheckServer server;
  // The spaces around the address must not show up in exit(), and the unrelated fl and ts lines
  // are passed over.
  server.answer("/cdn-cgi/trace", 200, "fl=1\nip= 198.51.100.4 \nts=1\nloc=DE\n");
  const TunnelCheck check = run(server.targets());
  EXPECT_TRUE(check.ok);
  EXPECT_EQ(check.exit(), "198.51.100.4 · DE");
}

TEST(TunnelCheck, ConnectivityEndpointStandsInForABrokenTrace) {
  CheckServer server;
  server.answer("/cdn-cgi/trace", 503, "busy");
  server.answer("/generate_204", 204, "");
  const TunnelCheck check = run(server.targets());
  EXPECT_TRUE(check.ok);
  // A 204 proves that traffic flows but carries no address, so the exit text stays empty although
  // ok is true.
  EXPECT_EQ(check.exit(), "");
}

TEST(TunnelCheck, CaptivePortalIsNotTraffic) {
  // A page past the body cap, cut inside a two-byte letter, is no more a trace than a short one.
  std::string large = "<html>";
  // One repeat is 33 bytes and the tag is 6, so 3103 rounds give 102405 bytes, just past the
  // 102400 asked for.
  while (large.size() < 100 * 1024) {
    large += "Войдите в сеть Wi-Fi ";
  }
  for (const std::string& page : {std::string("<html>Sign in to the Wi-Fi</html>"), large}) {
    SCOPED_TRACE(page.size());
    CheckServer server;
    server.answer("/cdn-cgi/trace", 200, page);
    // The connectivity path answers 200 with a page here. A success status other than 204 must not
    // count as a working tunnel.
    server.answer("/generate_204", 200, page);
    const TunnelCheck check = run(server.targets());
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.detail, "непонятный ответ");
  }
}

TEST(TunnelCheck, EachStageHasItsOwnLimit) {
  // With a 1.5 s limit: two stages of 1 s each pass together, one stalled stage does not.
  struct Case {
    const char* name;
    std::chrono::milliseconds head, body;
    bool ok;
  };
  for (const Case& c :
       {Case{"slow head and slow body", 1000ms, 1000ms, true},
        Case{"stalled head", 2500ms, 0ms, false}, Case{"stalled body", 0ms, 2500ms, false}}) {
    SCOPED_TRACE(c.name);
    CheckServer server;
    // The slow case takes 2000 ms in total, over the 1500 ms limit, and still passes, because head
    // and body are timed separately. In the stalled cases the fallback path has no handler and
    // gets a 404, yet the trace's own reason is what detail reports.
    server.answerSlowly("/cdn-cgi/trace", c.head, c.body, "ip=198.51.100.4\nloc=DE\n");
    const TunnelCheck check = run(server.targets(1500ms));
    EXPECT_EQ(check.ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(check.exit(), "198.51.100.4 · DE");
    } else {
      EXPECT_EQ(check.detail, "нет ответа");
    }
  }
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
  // The trace page would answer if asked directly, so a failed check shows that the request really
  // went to the proxy port, where nothing listens.
  const int closed = zanvi::testing::freePort();
  const TunnelCheck check = run(server.targets(), ProxyEndpoint{"127.0.0.1", closed});
  EXPECT_FALSE(check.ok);
  ASSERT_TRUE(check.detail);
  EXPECT_FALSE(check.detail->isEmpty());
  // The wording comes from the system and differs between machines, so the test rules out an empty
  // text and the text for an unreadable reply instead of comparing it whole.
  EXPECT_NE(check.detail, "непонятный ответ");
}

TEST(TunnelCheck, TraceFieldTakesTheFirstMatchingLine) {
  // The whole key up to "=" has to match: "ipx=1" is skipped and the first "ip" line gives 2. A
  // key with nothing after it yields an empty string, a missing key yields nullopt.
  EXPECT_EQ(traceField("ipx=1\nip=2\nip=3", "ip"), "2");
  EXPECT_EQ(traceField("loc=\n", "loc"), "");
  EXPECT_EQ(traceField("h=x", "ip"), std::nullopt);
}

}  // namespace
}  // namespace zanvi
