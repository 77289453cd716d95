// The full-tunnel core as the service runs it: ownership across connections,
// its end with its connection or the service, and the failure texts.

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "integration/service/service_fixture.h"

namespace zanvi::test {
namespace {

using namespace std::chrono_literals;

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Two clients share one service. The second start replaces the first core and tells its owner;
// after that the first client has no hold on the new core, whether it sends a stop or disconnects.
TEST(CoreLife, AStartFromAnotherWindowTakesOverAndOnlyTheOwnerStops) {
  ServiceInstallation installation;
  installation.start();
  auto a = installation.client();
  auto b = installation.client();
  ASSERT_EQ(a.request(kStart), kOk);
  const auto first = installation.cores();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_NE(readFile(installation.coreLog()).find("sing-box started"), std::string::npos);

  ASSERT_EQ(b.request(kStart), kOk);
  // This message arrives unasked: the first client sent nothing after its own start.
  EXPECT_EQ(a.read(5s), (Reply{"MSG", "exited\nVPN подключили из другого окна Zanvi VPN."}));
  EXPECT_FALSE(processRunning(first[0])) << "the first core was ended";
  const auto second = installation.cores();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(second[0], first[0]);
  EXPECT_EQ(readFile(installation.coreLog()).find("sing-box closed"), std::string::npos)
      << "the log starts afresh with each launch";

  // A non-owner's stop is also answered with kOk, so the reply alone proves nothing and the list
  // of cores has to be compared.
  EXPECT_EQ(a.request("stop"), kOk);
  EXPECT_EQ(installation.cores(), second) << "a stop from a non-owner leaves the core";
  a.quit();
  EXPECT_EQ(installation.cores(), second) << "so does its disconnect";

  EXPECT_EQ(b.request("stop"), kOk);
  EXPECT_TRUE(installation.cores().empty());
  // Silence for the whole second is the expected result here, in contrast to the notice the first
  // client got on the takeover.
  EXPECT_EQ(b.read(1s).kind, "TIMEOUT") << "a stop sends no exit notice";
}

TEST(CoreLife, TheCoreEndsWithTheConnectionThatStartedIt) {
  ServiceInstallation installation;
  installation.start();
  auto owner = installation.client();
  ASSERT_EQ(owner.request(kStart), kOk);
  ASSERT_EQ(installation.cores().size(), 1u);
  owner.quit();
  // A disconnect has no reply to wait for, so the core's end is awaited with a limit instead of
  // being checked at once.
  EXPECT_TRUE(installation.waitNoCore(6s));
}

TEST(CoreLife, TheEndOfInputEndsTheConnectionAndItsCore) {
  ServiceInstallation installation;
  installation.start();
  // Each case fixes what has happened before the client stops sending, and which replies may still
  // arrive before the service closes its side.
  struct Case {
    const char* name;
    bool startCore;        // "start" answered before the half-close
    std::string lastWord;  // sent right before it, answer not yet read
    std::vector<Reply> replies;
  };
  const Case cases[] = {
      {"before any request", false, "", {}},
      {"with its core running", true, "", {}},
      {"after a stop", true, "stop", {kOk}},
  };
  for (const auto& c : cases) {
    auto client = installation.client();
    ASSERT_TRUE(client.connected()) << c.name;
    if (c.startCore) {
      ASSERT_EQ(client.request(kStart), kOk) << c.name;
    }
    if (!c.lastWord.empty()) {
      // The answer is deliberately left unread, so the end of input can reach the service together
      // with the request or right behind it. The reply must still come.
      ASSERT_TRUE(client.send(c.lastWord)) << c.name;
    }
    // Only the sending direction is closed, so the client can go on reading what the service has
    // left to say.
    ASSERT_TRUE(client.shutDownSending()) << c.name;
    // A few reads more than expected show a service that keeps answering.
    std::vector<Reply> replies;
    // The bound keeps a talkative service from looping forever: with one expected reply there are
    // at most four reads. Anything but the close is recorded, a timeout included, and makes the
    // comparison below fail.
    for (std::size_t i = 0; i < c.replies.size() + 3; ++i) {
      const Reply reply = client.read(5s);
      if (reply == kClosed) {
        break;
      }
      replies.push_back(reply);
    }
    EXPECT_EQ(replies, c.replies) << c.name;
    EXPECT_TRUE(installation.waitNoCore(6s)) << c.name;
  }
}

TEST(CoreLife, ACoreThatDiesReportsItsCodeAndLogTail) {
  ServiceInstallation installation;
  // The crash is set three seconds after the start so that the start itself can succeed; the
  // five-second read below then leaves about two seconds of margin. The chosen code 7 has to
  // reappear in the notice.
  installation.start({{"FAKE_CORE_CRASH_AFTER_MS", "3000"}, {"FAKE_CORE_CRASH_CODE", "7"}});
  auto owner = installation.client();
  ASSERT_EQ(owner.request(kStart), kOk);
  const Reply notice = owner.read(5s);
  ASSERT_EQ(notice.kind, "MSG");
  const std::string head = "exited\nsing-box неожиданно завершился (код 7).\n";
  // This has to be a fatal assertion: it also guarantees that the message is not empty, which
  // back() needs further down.
  ASSERT_EQ(notice.message.substr(0, head.size()), head);
  EXPECT_NE(notice.message.find("FATAL stand-in: crashing as told"), std::string::npos)
      << notice.message;
  EXPECT_EQ(notice.message.back(), 'S') << "trailing line feed stripped";
  EXPECT_EQ(owner.request("stop"), kOk) << "the service forgot the core";
}

TEST(CoreLife, StartFailuresNameTheCoreAndWhy) {
  {
    ServiceInstallation installation;
    // Both failures are prepared before the service starts, and each block has its own
    // installation so that the damage of one does not reach the other.
    std::filesystem::remove(installation.folder() / "sing-box");
    installation.start();
    auto client = installation.client();
    EXPECT_EQ(client.request(kStart),
              (Reply{"MSG",
                     "error\nsing-box не найден рядом с приложением — переустановите Zanvi VPN."}));
  }
  {
    ServiceInstallation installation;
    // Opening the stream replaces any existing content with a lone brace, which is not valid JSON.
    // The temporary closes at the end of the statement, so the text is on disk before the start.
    std::ofstream(installation.folder() / "sing-box-tun.json") << "{";
    installation.start();
    auto client = installation.client();
    EXPECT_EQ(client.request(kStart),
              (Reply{"MSG", "error\n" + (installation.folder() / "sing-box-tun.json").string() +
                                " повреждён — переустановите Zanvi VPN."}));
    EXPECT_TRUE(installation.cores().empty());
    EXPECT_EQ(client.request("stop"), kOk) << "the connection stays after a failed start";
  }
}

// A datagram socket standing in for systemd's notify socket.
class NotifySocket {
 public:
  // The socket is bound on construction, so it must be created before the service that is given
  // its path. Messages sent before next() is called wait in the socket's queue.
  explicit NotifySocket(const std::string& path) : path_(path) {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying at most one byte less than the field, over a zeroed structure, keeps the path
    // terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  ~NotifySocket() { ::close(fd_); }
  std::string path() const { return path_; }
  // Takes one datagram per call, so two notifications sent in quick succession stay separate. A
  // timeout or an error gives an empty string.
  std::string next(std::chrono::milliseconds limit) {
    pollfd pfd{fd_, POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(limit.count())) <= 0) {
      return {};
    }
    char buffer[256];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string{};
  }

 private:
  std::string path_;
  int fd_ = -1;
};

TEST(CoreLife, StoppingTheServiceEndsTheCoreAndTheConnections) {
  ServiceInstallation installation;
  NotifySocket systemd((installation.folder() / "notify").string());
  installation.start({{"NOTIFY_SOCKET", systemd.path()}});
  // Waiting for the readiness message first keeps it from being read later in place of the
  // stopping one.
  EXPECT_EQ(systemd.next(5s), "READY=1");
  auto owner = installation.client();
  ASSERT_EQ(owner.request(kStart), kOk);
  const auto core = installation.cores();
  ASSERT_EQ(core.size(), 1u);
  ::kill(installation.service().pid(), SIGTERM);
  EXPECT_EQ(systemd.next(5s), "STOPPING=1");
  EXPECT_EQ(installation.service().waitExit(10s), 0);
  EXPECT_FALSE(processRunning(core[0]));
  EXPECT_EQ(owner.read(2s), kClosed);
  EXPECT_FALSE(std::filesystem::exists(installation.socket())) << "the socket file is removed";
}

TEST(CoreLife, TheCoreDiesWhenTheServiceIsKilled) {
  ServiceInstallation installation;
  installation.start();
  auto owner = installation.client();
  ASSERT_EQ(owner.request(kStart), kOk);
  const auto core = installation.cores();
  ASSERT_EQ(core.size(), 1u);
  ::kill(installation.service().pid(), SIGKILL);
  // SIGKILL gives the service no chance to run any code of its own, so the core's end cannot come
  // from its orderly shutdown.
  installation.service().waitExit(5s);
  // Polls for up to five seconds, 250 rounds of 20 ms, because the core's end may lag behind the
  // service's.
  for (int i = 0; i < 250 && processRunning(core[0]); ++i) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_FALSE(processRunning(core[0]));
}

}  // namespace
}  // namespace zanvi::test

namespace zanvi::test {
namespace {

// What the root core leaves on disk: a log and a folder only root reads, and no copy of the
// configuration that holds the hop's key.
TEST(CoreLife, TheCoresFilesAreTheSystemsAlone) {
  ServiceInstallation installation;
  namespace fs = std::filesystem;
  // Left by an older version: a log anyone could read.
  fs::create_directory(installation.folder() / "service");
  // The modes are set explicitly because the ones given at creation depend on the umask. Starting
  // from open modes shows that the service tightens what it finds, not just what it creates.
  fs::permissions(installation.folder() / "service", fs::perms(0755));
  std::ofstream(installation.coreLog()) << "old\n";
  fs::permissions(installation.coreLog(), fs::perms(0644));
  installation.start();
  auto owner = installation.client();
  ASSERT_EQ(owner.request(kStart), kOk);
  ASSERT_EQ(installation.cores().size(), 1u);
  EXPECT_EQ(fs::status(installation.folder() / "service").permissions(), fs::perms(0700));
  EXPECT_EQ(fs::status(installation.coreLog()).permissions(), fs::perms(0600));
  std::ifstream cmdline("/proc/" + std::to_string(installation.cores()[0]) + "/cmdline");
  // The kernel separates the arguments in cmdline with zero bytes. The string keeps them, and the
  // searches below still work on its full length.
  const std::string arguments{std::istreambuf_iterator<char>(cmdline), {}};
  const std::string runConfig = (installation.folder() / "service" / "tun-run.json").string();
  // The two checks belong together: the core was launched with this path, yet the file is already
  // gone while the core runs.
  EXPECT_NE(arguments.find(runConfig), std::string::npos) << arguments;
  EXPECT_FALSE(fs::exists(runConfig)) << "the core's configuration stays after its start-up";
  EXPECT_EQ(arguments.find("q83vEjRWeJq83vEjRWeJqw=="), std::string::npos)
      << "a key on the command line";
}

// Each connection holds a thread of the service's: one user gets a few at once, the rest are
// closed at accept, and a freed slot serves again.
TEST(CoreLife, ConnectionsAtOnceAreCappedPerUser) {
  ServiceInstallation installation;
  installation.start();
  std::vector<std::unique_ptr<PipeClient>> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(
        std::make_unique<PipeClient>(installation.trustedClient(), installation.socket()));
    // An answered request proves that the service has taken the connection in, which a successful
    // connect alone would not.
    ASSERT_EQ(held.back()->request("stop"), kOk) << "connection " << i;
  }
  // Closed unread at once (a connection taken in would wait 5 s for its first request).
  auto refused = installation.client();
  EXPECT_EQ(refused.read(2s), kClosed) << "a fifth connection of the same user";
  held.front()->quit();
  // Three connections remain held, so one more client fits under the limit.
  held.erase(held.begin());
  Reply again{};
  // The slot is given back when the service has seen the connection end.
  for (int i = 0; i < 100 && again != kOk; ++i) {
    // Each round uses a new client, since one that was refused is closed for good.
    auto next = installation.client();
    again = next.request("stop", 2s);
  }
  EXPECT_EQ(again, kOk);
  for (const auto& client : held) {
    EXPECT_EQ(client->request("stop"), kOk) << "the held connections still answer";
  }
}

}  // namespace
}  // namespace zanvi::test
