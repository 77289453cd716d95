// The pipe protocol of the real service binary: who may command it, what it
// understands, and its limits.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "integration/service/service_fixture.h"

namespace zanvi::test {
namespace {

using namespace std::chrono_literals;

// Tests compare whole replies, kind and full text, so changing the wording in the service breaks
// them.
const Reply kUnknown{"MSG", "error\nunknown command"};
const Reply kRefused{"MSG",
                     "error\nforbidden: команды принимаются только от zanvivpn из папки службы."};

class PipeProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    installation.start();
    // start() gives up quietly after about five seconds, so a service that never came up is caught
    // here.
    ASSERT_TRUE(std::filesystem::exists(installation.socket()));
  }
  ServiceInstallation installation;
};

// Both copies have the accepted client's bytes, so only folder or file name can cause the refusal.
// Each request needs a fresh client because the service closes the connection after refusing.
TEST_F(PipeProtocol, RefusesAnyOtherProgramWhateverItSends) {
  namespace fs = std::filesystem;
  // The same client elsewhere, and beside the service under another name.
  const auto elsewhere = installation.folder() / "other";
  fs::create_directory(elsewhere);
  fs::copy_file(builtTestClient(), elsewhere / "zanvivpn");
  fs::copy_file(builtTestClient(), installation.folder() / "zanvivpn-copy");
  for (const auto& program :
       {(elsewhere / "zanvivpn").string(), (installation.folder() / "zanvivpn-copy").string()}) {
    for (const std::string& request : {kStart, std::string("stop"), std::string("hello")}) {
      PipeClient client(program, installation.socket());
      ASSERT_TRUE(client.connected());
      EXPECT_EQ(client.request(request), kRefused) << program << " " << request;
      EXPECT_EQ(client.read(5s), kClosed) << program << " " << request;
    }
  }
  // kStart was among the refused requests, so this shows that a refusal also starts no core.
  EXPECT_TRUE(installation.cores().empty());
}

TEST_F(PipeProtocol, OnlyExactCommandsAreUnderstoodAndTheConnectionStays) {
  auto client = installation.client();
  ASSERT_TRUE(client.connected());
  // 255 bytes is the longest request still answered; one more closes the connection, as the next
  // test shows.
  for (const std::string& request :
       std::vector<std::string>{"START", "start x", "stop\n", std::string(255, 's')}) {
    EXPECT_EQ(client.request(request), kUnknown) << request.size() << " bytes: " << request;
  }
  // A start without a well-formed hop key starts nothing.
  const Reply noKey{"MSG",
                    "error\nЗапрос без ключа туннеля: приложение и служба Zanvi VPN разных "
                    "версий — переустановите Zanvi VPN."};
  // The last two keys have the full 24 characters, so a check of length alone would let them
  // through.
  for (const std::string& request : std::vector<std::string>{
           "start", "start\n", "start\nshort==", "start\n" + kStart.substr(6) + "x",
           "start\nq83vEjRWeJq83vEjRWeJq===", "start\nq83vEjRWeJq83vEjRWeJqx=="}) {
    EXPECT_EQ(client.request(request), noKey) << request;
  }
  EXPECT_EQ(client.request("stop"), kOk) << "still connected, and stop is always ok";
  EXPECT_TRUE(installation.cores().empty());
}

// Sending succeeds since the client only writes the bytes; the refusal shows as a close in place
// of a reply.
TEST_F(PipeProtocol, ARequestOver255BytesClosesTheConnectionWithoutReply) {
  auto client = installation.client();
  ASSERT_TRUE(client.send(std::string(256, 's')));
  EXPECT_EQ(client.read(5s), kClosed);

  auto verified = installation.client();  // also after the first request
  EXPECT_EQ(verified.request("stop"), kOk);
  ASSERT_TRUE(verified.send(std::string(256, 's')));
  EXPECT_EQ(verified.read(5s), kClosed);
}

TEST_F(PipeProtocol, SilenceBeforeTheFirstRequestClosesAfterFiveSeconds) {
  auto verified = installation.client();
  ASSERT_EQ(verified.request("stop"), kOk);
  auto silent = installation.client();
  ASSERT_TRUE(silent.connected());
  // The two reads cover 6.5 seconds: the close must come after 3.5, and five seconds falls 1.5
  // into the second read. Meanwhile the verified connection idles past the same limit.
  EXPECT_EQ(silent.read(3500ms).kind, "TIMEOUT") << "not closed early";
  EXPECT_EQ(silent.read(3000ms), kClosed);
  EXPECT_EQ(verified.request("stop"), kOk) << "a verified connection may stay idle";
}

}  // namespace
}  // namespace zanvi::test
