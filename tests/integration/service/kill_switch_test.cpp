// The kill switch as the service holds it, in a network namespace of the test's own with the
// system's real nftables (needs root): the block goes up with a start that asks for it and
// stays through the end of the connection, the core and the service, until "unblock", a start
// without it, or a clean stop; only its exceptions get a packet out.

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "integration/service/service_fixture.h"

namespace zanvi::test {
namespace {

using namespace std::chrono_literals;

const std::string kKey = "q83vEjRWeJq83vEjRWeJqw==";
const std::string kBlockedStart = "start\n" + kKey + "\nblock no-lan 198.51.100.7";
const Reply kBlockOn{"MSG", "ok\non"};
const Reply kBlockOff{"MSG", "ok\noff"};

// A network namespace held open by a process of its own, with a default route leading nowhere
// (so that a packet to any address has a way out to be stopped on).
class Namespace {
 public:
  Namespace() : holder_("/usr/bin/unshare", {"--net", "sleep", "600"}) {
    // Until the holder has left ours, entering its namespace would enter this machine's.
    for (int i = 0; i < 500 && !ready(); ++i) {
      std::this_thread::sleep_for(10ms);
    }
    if (!ready()) {
      ADD_FAILURE() << "the namespace's holder never made its own";
      std::abort();
    }
    // Every address lies behind a gateway whose neighbour entry is fixed: a send never waits
    // for, or fails on, an address resolution nobody answers.
    run("ip link set lo up && ip link add out0 type veth peer name out1 && "
        "ip link set out1 up && ip link set out0 up && ip addr add 192.0.2.1/32 dev out0 && "
        "ip route add 192.0.2.254/32 dev out0 && "
        "ip neigh add 192.0.2.254 lladdr 02:00:00:00:00:01 dev out0 nud permanent && "
        "ip route add default via 192.0.2.254 dev out0");
  }
  std::vector<std::string> enter() const {
    return {"/usr/bin/nsenter", "--net=/proc/" + std::to_string(holder_.pid()) + "/ns/net", "--"};
  }
  // A shell command inside; its output, and its exit status in `status`.
  std::string run(const std::string& command, int* status = nullptr) const {
    std::string line;
    for (const auto& word : enter()) {
      line += word + " ";
    }
    line += "bash -c '" + command + "' 2>&1";
    std::string output;
    FILE* pipe = ::popen(line.c_str(), "r");
    std::array<char, 512> buffer{};
    while (pipe != nullptr && std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
      output += buffer.data();
    }
    const int code = pipe != nullptr ? ::pclose(pipe) : -1;
    if (status != nullptr) {
      *status = code;
    }
    return output;
  }
  std::string table() const { return run("nft list table inet zanvivpn"); }
  bool tablePresent() const {
    int status = 0;
    run("nft list table inet zanvivpn", &status);
    return status == 0;
  }
  // Whether a datagram to `address` may leave (the firewall answers a refused send at once);
  // what the shell said when it may not.
  ::testing::AssertionResult canSend(const std::string& address, bool marked = false) const {
    int status = 0;
    // SO_MARK is 36; the mark the tunnel core puts on what it sends past its tunnel.
    const std::string said =
        marked ? run("python3 -c \"import socket; s = socket.socket(socket.AF_INET, "
                     "socket.SOCK_DGRAM); s.setsockopt(socket.SOL_SOCKET, 36, 0x5a56); "
                     "s.sendto(b\\\"x\\\", (\\\"" +
                         address + "\\\", 9))\"",
                     &status)
               : run("exec 3>/dev/udp/" + address + "/9 && echo x >&3", &status);
    if (status == 0) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << said;
  }

 private:
  bool ready() const {
    std::error_code error;
    const auto theirs =
        std::filesystem::read_symlink("/proc/" + std::to_string(holder_.pid()) + "/ns/net", error);
    return !error && theirs != std::filesystem::read_symlink("/proc/self/ns/net", error);
  }
  PipedProcess holder_;
};

class KillSwitch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::geteuid(), 0u) << "the test makes a network namespace and nftables rules";
    ASSERT_EQ(::access("/usr/sbin/nft", X_OK), 0) << "nftables (nft) is not installed";
    namespace_.emplace();
    installation_.start({}, net().enter());
    ASSERT_TRUE(std::filesystem::exists(installation_.socket()));
  }
  const Namespace& net() const { return *namespace_; }

  std::optional<Namespace> namespace_;  // made once the test knows it may
  ServiceInstallation installation_;
};

TEST_F(KillSwitch, TheBlockOutlivesTheConnectionAndTheCoreUntilUnblock) {
  EXPECT_TRUE(net().canSend("203.0.113.9")) << "nothing is blocked before";
  auto host = installation_.client();
  ASSERT_EQ(host.request(kBlockedStart), kOk);
  const std::string table = net().table();
  EXPECT_NE(table.find("ip daddr 198.51.100.7 accept"), std::string::npos) << table;
  EXPECT_NE(table.find("oifname \"zanvivpn-tun\" accept"), std::string::npos) << table;
  EXPECT_FALSE(net().canSend("203.0.113.9"));
  EXPECT_FALSE(net().canSend("192.168.1.10")) << "the local network only when allowed";
  EXPECT_TRUE(net().canSend("198.51.100.7")) << "the server stays reachable for a reconnect";
  EXPECT_TRUE(net().canSend("127.0.0.1"));
  EXPECT_TRUE(net().canSend("203.0.113.9", true)) << "the running tunnel core's own traffic";

  // The core dies: the owner hears of it, the block stays; so it does after "stop".
  const auto cores = installation_.cores();
  ASSERT_EQ(cores.size(), 1u);
  ::kill(cores[0], SIGKILL);
  EXPECT_EQ(host.read(5s).kind, "MSG");
  EXPECT_TRUE(net().tablePresent());
  EXPECT_EQ(host.request("stop"), kOk);
  EXPECT_FALSE(net().canSend("203.0.113.9"));

  // The app is killed: its connection ends, the block stays; a new one finds it and lifts it.
  host.quit();
  auto restarted = installation_.client();
  EXPECT_EQ(restarted.request("block-status"), kBlockOn);
  EXPECT_FALSE(net().canSend("203.0.113.9"));
  EXPECT_EQ(restarted.request("unblock"), kOk);
  EXPECT_EQ(restarted.request("block-status"), kBlockOff);
  EXPECT_FALSE(net().tablePresent());
  EXPECT_TRUE(net().canSend("203.0.113.9"));
}

TEST_F(KillSwitch, AStartWithoutTheSwitchLiftsItAndTheLocalNetworkPassesWhenAllowed) {
  auto host = installation_.client();
  ASSERT_EQ(host.request("start\n" + kKey + "\nblock lan 198.51.100.7 2001:db8::7"), kOk);
  EXPECT_TRUE(net().canSend("192.168.1.10"));
  EXPECT_TRUE(net().canSend("10.1.2.3"));
  EXPECT_FALSE(net().canSend("203.0.113.9"));
  // A reconnect to another server replaces the exceptions in one step.
  ASSERT_EQ(host.request("start\n" + kKey + "\nblock no-lan 203.0.113.9"), kOk);
  EXPECT_TRUE(net().canSend("203.0.113.9"));
  EXPECT_FALSE(net().canSend("198.51.100.7"));
  EXPECT_FALSE(net().canSend("192.168.1.10"));
  // A malformed switch is refused and changes nothing.
  EXPECT_EQ(host.request("start\n" + kKey + "\nblock no-lan 0.0.0.0/0"),
            (Reply{"MSG", "error\nunknown command"}));
  EXPECT_FALSE(net().canSend("198.51.100.7"));
  ASSERT_EQ(host.request("start\n" + kKey), kOk);
  EXPECT_FALSE(net().tablePresent()) << "the switch was turned off";
  EXPECT_TRUE(net().canSend("198.51.100.8"));
}

TEST_F(KillSwitch, AKilledServiceLeavesTheBlockForTheNextAndACleanStopLiftsIt) {
  auto host = installation_.client();
  ASSERT_EQ(host.request(kBlockedStart), kOk);
  host.quit();
  ::kill(installation_.service().pid(), SIGKILL);
  installation_.service().waitExit(5s);
  EXPECT_TRUE(net().tablePresent()) << "a crash leaves the machine blocked";
  EXPECT_FALSE(net().canSend("203.0.113.9"));

  std::filesystem::remove(installation_.socket());
  installation_.start({}, net().enter());
  auto again = installation_.client();
  EXPECT_EQ(again.request("block-status"), kBlockOn) << "the restarted service finds it";
  again.quit();

  ::kill(installation_.service().pid(), SIGTERM);
  EXPECT_EQ(installation_.service().waitExit(10s), 0);
  EXPECT_FALSE(net().tablePresent()) << "nothing of ours outlives a clean stop";
  EXPECT_EQ(net().run("nft list ruleset"), "");
  EXPECT_TRUE(net().canSend("203.0.113.9"));
}

}  // namespace
}  // namespace zanvi::test
