/*
 * Checks how traffic totals are found in a raw reply and how they are fetched from a local control
 * API. The first test feeds text straight to the parser; the others run the whole exchange over a
 * loopback socket, mostly against a server that sends prepared chunks. The parser works on text
 * that may stop anywhere, so the cases centre on numbers that are cut off, missing or far from
 * their key.
 */
#include "host/desktop_vless/traffic_stats.h"

#include <gtest/gtest.h>

#include <thread>

#include "unit/host/loopback.h"

namespace zanvi::host {
namespace {

// Colons, white space and a plus sign before the digits are skipped, so ":: :  +7x" gives 7. The
// first match counts even when it stands in a header. No number gives -1, and a negative number is
// returned as it is.
TEST(TrafficStats, ReadsTheNumberAfterTheFirstKey) {
  struct Case {
    std::string text;
    std::int64_t expected;
  };
  const Case cases[] = {
      {R"({"uploadTotal": 123})", 123},
      {R"({"uploadTotal":123,)", 123},
      {R"("uploadTotal":: :  +7x)", 7},
      {R"(X-Note: "uploadTotal":5\r\n {"uploadTotal":9})", 5},
      {R"({"uploadTotal":-4})", -4},
      {R"({"uploadTotal":"12"})", -1},
      {R"({"uploadTotal":)", -1},
      {R"({"upload":12})", -1},
      // However much white space or how many leading zeros come first.
      {"{\"uploadTotal\":\n" + std::string(100, ' ') + "42,", 42},
      {"{\"uploadTotal\": " + std::string(100, '\t') + "-42,", -42},
      {"{\"uploadTotal\":\r\n" + std::string(100, ' ') + "x", -1},
      {"{\"uploadTotal\":" + std::string(40, '0') + "17}", 17},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TotalAfterKey(c.text, "\"uploadTotal\""), c.expected) << c.text;
  }
  // A number at the very end of the text may go on in the next segment: 12 could become 123. Only
  // a character after it, such as the comma, shows that it is whole.
  EXPECT_FALSE(TotalComplete(R"({"uploadTotal":12)", "\"uploadTotal\""));
  EXPECT_FALSE(TotalComplete(R"({"uploadTotal")", "\"uploadTotal\""));
  EXPECT_TRUE(TotalComplete(R"({"uploadTotal":12,)", "\"uploadTotal\""));
  EXPECT_FALSE(TotalComplete("{\"uploadTotal\":\n" + std::string(100, ' '), "\"uploadTotal\""));
}

// A control API stand-in: answers one connection with scripted chunks.
class ScriptedServer {
 public:
  // The socket listens before the thread starts, so a client can connect as soon as the
  // constructor returns. The pause after each chunk makes it likely that the client gets them in
  // separate reads.
  explicit ScriptedServer(std::vector<std::string> chunks, bool closeAfter = true) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    port_ = zanvi::testing::bindLoopback(fd_);
    listen(fd_, 1);
    thread_ = std::thread([this, chunks = std::move(chunks), closeAfter] {
      int client = accept(fd_, nullptr, nullptr);
      char buf[256];
      ssize_t n = recv(client, buf, sizeof buf, 0);
      request_.assign(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
      for (const auto& chunk : chunks) {
        send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds{30});
      }
      if (!closeAfter) {
        std::this_thread::sleep_for(std::chrono::milliseconds{300});
      }
      close(client);
    });
  }
  // The thread waits in accept until somebody connects, so a test that never does would hang here.
  // The listening socket is closed only after the join because the thread still uses it.
  ~ScriptedServer() {
    thread_.join();
    close(fd_);
  }
  int port() const { return port_; }
  const std::string& request() const { return request_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::string request_;
  std::thread thread_;
};

TEST(TrafficStats, ExchangesWithTheControlApi) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::optional<std::pair<std::int64_t, std::int64_t>> expected;
  };
  // There is no Content-Length, and several bodies stop in the middle of the JSON, so the reader
  // must manage without a complete document.
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n";
  const Case cases[] = {
      {"both keys",
       {head + R"({"downloadTotal":2048,"uploadTotal": 512,"connections":[)"},
       std::pair<std::int64_t, std::int64_t>{512, 2048}},
      // A segment that ends right after a key: the number in the next one counts.
      {"split after the key",
       {head + R"({"uploadTotal":1,"downloadTotal")", ":77}"},
       std::pair<std::int64_t, std::int64_t>{1, 77}},
      {"pretty-printed, 100 spaces before each number",
       {head + "{\n \"uploadTotal\":\n" + std::string(100, ' ') + "5,\n \"downloadTotal\":\n" +
        std::string(100, ' ') + "6,\n"},
       std::pair<std::int64_t, std::int64_t>{5, 6}},
      {"download missing", {head + R"({"uploadTotal":1})"}, std::nullopt},
      {"negative", {head + R"({"uploadTotal":-1,"downloadTotal":3})"}, std::nullopt},
      {"not a number", {head + R"({"uploadTotal":null,"downloadTotal":3})"}, std::nullopt},
  };
  for (const auto& c : cases) {
    ScriptedServer server(c.chunks);
    auto totals = ReadTrafficTotals(server.port());
    // A total that is absent, negative or not a number voids the pair, even when the other one is
    // fine.
    ASSERT_EQ(totals.has_value(), c.expected.has_value()) << c.name;
    if (totals) {
      EXPECT_EQ(totals->upload, c.expected->first) << c.name;
      EXPECT_EQ(totals->download, c.expected->second) << c.name;
    }
    if (std::string(c.name) == "both keys") {
      EXPECT_EQ(server.request(),
                "GET /connections HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    }
  }
}

// An empty secret leaves the Authorization line out altogether, so the request is the same as
// without one.
TEST(TrafficStats, TheSecretTravelsAsABearerToken) {
  EXPECT_EQ(TotalsRequest(""),
            "GET /connections HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  ScriptedServer server({"HTTP/1.1 200 OK\r\n\r\n{\"uploadTotal\":3,\"downloadTotal\":4,"});
  const auto totals = ReadTrafficTotals(server.port(), "0123abcd");
  ASSERT_TRUE(totals.has_value());
  EXPECT_EQ(server.request(),
            "GET /connections HTTP/1.0\r\nHost: 127.0.0.1\r\nAuthorization: Bearer 0123abcd\r\n"
            "Connection: close\r\n\r\n");
}

// Nothing listens on this port, so the connection is refused and the result is empty, not a pair
// of zeros.
TEST(TrafficStats, NoCoreMeansNoTotals) {
  EXPECT_FALSE(ReadTrafficTotals(zanvi::testing::freePort()).has_value());
}

}  // namespace
}  // namespace zanvi::host
