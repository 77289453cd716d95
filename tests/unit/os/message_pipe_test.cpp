/*
 * Drives PipeListener and PipeConnection over Unix sockets in a temporary folder, mostly with both
 * ends in this one process. The usual path is listen, connect, accept, then messages in either
 * direction, each read as a whole. Raw sockets stand in for peers that the classes would not
 * produce: a stale name, a foreign server, or a peer that shuts down one direction. Reads report
 * through a status whether they succeeded, timed out, met an over-long message or found the peer
 * gone. bytesWaiting separates an open but idle connection, 0, from an ended one, no value.
 */
#include "os/message_pipe.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "unit/os/temp_folder.h"

namespace zanvi::os {
namespace {

using namespace std::chrono_literals;
using test::TempFolder;

// The listener stays in here because destroying it removes the socket file, so it lives as long as
// the two ends do.
struct Pair {
  PipeListener listener;
  PipeConnection client;
  PipeConnection server;
};

// Connecting before accepting works on one thread because the kernel queues the connection for the
// listener. After a failure the pair comes back with empty ends, and the test has already been
// marked as failed.
Pair connectedPair(const std::string& name) {
  Pair pair;
  auto listener = PipeListener::listen(name);
  EXPECT_TRUE(listener.has_value());
  if (!listener) {
    return pair;
  }
  pair.listener = std::move(*listener);
  auto client = PipeConnection::connect(name);
  EXPECT_TRUE(client.has_value());
  auto server = pair.listener.accept();
  EXPECT_TRUE(server.has_value());
  if (client && server) {
    pair.client = std::move(*client);
    pair.server = std::move(*server);
  }
  return pair;
}

// A socket bound at `path` by someone who does not follow the listener's rules.
int bindRaw(const std::string& path) {
  // The caller owns the descriptor. The socket is bound but does not listen, so connecting to it
  // is refused until the caller also calls ::listen.
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies at most one byte less than the field holds. The structure starts zeroed, so the path
  // always ends in a null byte.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

TEST(MessagePipe, CarriesWholeMessagesBothWaysAndKnowsThePeer) {
  TempFolder temp;
  auto pair = connectedPair(temp / "tun.sock");
  // Both ends were opened by this process, so each names it as its peer.
  EXPECT_EQ(pair.client.peerPid(), static_cast<std::uint32_t>(::getpid()));
  EXPECT_EQ(pair.server.peerPid(), static_cast<std::uint32_t>(::getpid()));

  EXPECT_EQ(pair.server.bytesWaiting(), 0u);
  ASSERT_TRUE(pair.client.write("start", 1s));
  ASSERT_TRUE(pair.client.write("stop", 1s));
  // Counts the next message only: 5 for "start", not 9 for both.
  EXPECT_EQ(pair.server.bytesWaiting(), 5u);
  EXPECT_EQ(pair.server.read(1s), "start") << "messages keep their boundaries";
  EXPECT_EQ(pair.server.read(1s), "stop");

  // 7 + 3000 = 3007 bytes, which have to arrive as one message.
  const std::string reply = "exited\n" + std::string(3000, 'x');
  ASSERT_TRUE(pair.server.write(reply, 1s));
  EXPECT_EQ(pair.client.read(1s), reply);
}

// What the service's caller check rests on: who connected (user, and the file it runs, by
// identity), and whether a message came from that process or from another that holds the
// connection (a child forked after the connect).
TEST(MessagePipe, TellsTheConnectingProcessFromAnotherHoldingTheConnection) {
  TempFolder temp;
  auto pair = connectedPair(temp / "tun.sock");
  EXPECT_EQ(pair.server.peerUid(), static_cast<std::uint32_t>(::geteuid()));
  // Compared by file identity and not by path, so the name under which the test program was
  // started does not matter.
  EXPECT_EQ(pair.server.peerImage(), fileIdentity("/proc/self/exe"));
  ASSERT_TRUE(pair.client.write("from the connecting process", 1s));
  ASSERT_TRUE(pair.server.read(1s).has_value());
  EXPECT_TRUE(pair.server.lastMessageFromPeer());

  // The forked child inherits the connection. The peer recorded at the connect stays the parent,
  // while the sender of the next message is the child, and that difference is what the server has
  // to notice.
  const pid_t child = ::fork();
  if (child == 0) {
    // _exit skips the destructors. A normal exit could run the clean-up of objects copied by the
    // fork, among them the listener that removes the socket file.
    _exit(pair.client.write("from a child", std::chrono::milliseconds{1000}) ? 0 : 1);
  }
  ASSERT_EQ(pair.server.read(5s), "from a child");
  EXPECT_FALSE(pair.server.lastMessageFromPeer());
  int status = 0;
  ::waitpid(child, &status, 0);
  // The answer belongs to the last message read, so it turns true again once the connecting
  // process writes.
  ASSERT_TRUE(pair.client.write("again from the connecting process", 1s));
  ASSERT_TRUE(pair.server.read(1s).has_value());
  EXPECT_TRUE(pair.server.lastMessageFromPeer());
}

// Identity is the file's, not its name's: a copy differs, a link to it does not.
TEST(ProcessInfo, FileIdentityIsTheFilesNotItsNames) {
  TempFolder temp;
  const std::string original = temp / "program";
  const std::string copy = temp / "copy";
  const std::string link = temp / "link";
  { std::ofstream(original) << "x"; }
  { std::ofstream(copy) << "x"; }
  ASSERT_EQ(::symlink(original.c_str(), link.c_str()), 0);
  ASSERT_TRUE(fileIdentity(original).has_value());
  // A link is followed to its file, while the copy with the same content is a file of its own.
  EXPECT_EQ(fileIdentity(link), fileIdentity(original));
  EXPECT_NE(fileIdentity(copy), fileIdentity(original));
  EXPECT_EQ(fileIdentity(temp / "missing"), std::nullopt);
  EXPECT_EQ(processImageIdentity(static_cast<std::uint32_t>(::getpid())),
            fileIdentity("/proc/self/exe"));
  EXPECT_EQ(processImageIdentity(0), std::nullopt);
}

TEST(MessagePipe, AMessageOverTheLimitIsAFailedRead) {
  TempFolder temp;
  auto pair = connectedPair(temp / "tun.sock");
  // The limit is inclusive: with 255, the message of 255 bytes is read and the one of 256 fails as
  // too long.
  ASSERT_TRUE(pair.client.write(std::string(255, 'a'), 1s));
  ASSERT_TRUE(pair.client.write(std::string(256, 'b'), 1s));
  PipeConnection::ReadStatus status{};
  EXPECT_EQ(pair.server.read(1s, 255, &status), std::string(255, 'a'));
  EXPECT_EQ(status, PipeConnection::ReadStatus::ok);
  EXPECT_EQ(pair.server.read(1s, 255, &status), std::nullopt);
  EXPECT_EQ(status, PipeConnection::ReadStatus::tooLong);
  EXPECT_EQ(pair.server.bytesWaiting(), 0u) << "the over-long message is consumed";
}

TEST(MessagePipe, ReadGivesUpAtItsLimitAndSeesTheClose) {
  TempFolder temp;
  auto pair = connectedPair(temp / "tun.sock");
  const auto start = std::chrono::steady_clock::now();
  PipeConnection::ReadStatus status{};
  EXPECT_EQ(pair.server.read(50ms, 65536, &status), std::nullopt);
  EXPECT_EQ(status, PipeConnection::ReadStatus::timedOut);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
  EXPECT_TRUE(pair.server.isOpen()) << "a time-out does not close the connection";

  ASSERT_TRUE(pair.client.write("last", 1s));
  pair.client.close();
  // This end closed itself, so its own write fails. What it sent earlier is still queued for the
  // server.
  EXPECT_FALSE(pair.client.write("after close", 1s));
  EXPECT_EQ(pair.server.bytesWaiting(), 4u) << "what was sent before the close still arrives";
  EXPECT_EQ(pair.server.read(1s), "last");
  // The order matters: the end of the connection shows only after the queued message has been
  // read.
  EXPECT_EQ(pair.server.bytesWaiting(), std::nullopt);
  EXPECT_EQ(pair.server.read(1s, 65536, &status), std::nullopt);
  EXPECT_EQ(status, PipeConnection::ReadStatus::closed);
  EXPECT_FALSE(pair.server.write("to nobody", 1s));
}

TEST(MessagePipe, TheEndOfThePeersInputReadsAsClosedAnEmptyMessageDoesNot) {
  using Status = PipeConnection::ReadStatus;
  // On a SOCK_SEQPACKET socket a receive of zero bytes can mean an empty message or the end of the
  // peer's input. Each case does one of these on a raw descriptor and states which status must
  // come out.
  struct Case {
    const char* name;
    void (*peer)(int fd);
    Status status;
    std::optional<std::size_t> waitingAfter;
  };
  const Case cases[] = {
      {"empty message", [](int fd) { EXPECT_EQ(::send(fd, "", 0, 0), 0); }, Status::ok, 0},
      {"sending side shut", [](int fd) { ::shutdown(fd, SHUT_WR); }, Status::closed, std::nullopt},
      {"closed", [](int fd) { ::shutdown(fd, SHUT_RDWR); }, Status::closed, std::nullopt},
  };
  TempFolder temp;
  const auto name = temp / "tun.sock";
  auto listener = PipeListener::listen(name);
  ASSERT_TRUE(listener);
  for (const auto& c : cases) {
    const int peer = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, name.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    auto server = listener->accept();
    ASSERT_TRUE(server) << c.name;
    c.peer(peer);
    Status status{};
    const auto message = server->read(1s, 255, &status);
    EXPECT_EQ(status, c.status) << c.name;
    // An empty message is a value holding "", which differs from no value at all.
    EXPECT_EQ(message, c.status == Status::ok ? std::optional<std::string>("") : std::nullopt)
        << c.name;
    EXPECT_EQ(server->bytesWaiting(), c.waitingAfter) << c.name;
    ::close(peer);
  }
}

TEST(MessagePipe, ConnectReportsAMissingOrStaleName) {
  TempFolder temp;
  PipeConnection::ConnectError error = PipeConnection::ConnectError::none;
  // Both a name with no file and a file with no listener behind it count as not found, so a caller
  // need not tell them apart.
  EXPECT_FALSE(PipeConnection::connect(temp / "missing.sock", &error));
  EXPECT_EQ(error, PipeConnection::ConnectError::notFound);

  ::close(bindRaw(temp / "stale.sock"));  // the file stays, nobody listens
  EXPECT_FALSE(PipeConnection::connect(temp / "stale.sock", &error));
  EXPECT_EQ(error, PipeConnection::ConnectError::notFound);
}

TEST(MessagePipe, ListenerReplacesAStaleSocketAndMakesItOpenToAll) {
  TempFolder temp;
  const auto folder = temp / "run";
  const auto name = folder + "/tun.sock";
  // The folder exists beforehand with mode 0700, so the part below tests replacing the stale file.
  // Creating a folder is tested separately with "fresh".
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ::close(bindRaw(name));

  auto listener = PipeListener::listen(name);
  ASSERT_TRUE(listener);
  struct stat info {};
  ASSERT_EQ(::stat(name.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  // On Linux, connecting to a Unix socket needs write permission on its file, so other users get
  // in only with 0666.
  EXPECT_EQ(info.st_mode & 0777, 0666u);
  EXPECT_TRUE(PipeConnection::connect(name));

  // A missing folder is created, readable by everyone.
  const auto fresh = temp / "fresh";
  auto second = PipeListener::listen(fresh + "/tun.sock");
  ASSERT_TRUE(second);
  ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);

  listener.reset();
  EXPECT_NE(::access(name.c_str(), F_OK), 0) << "the listener removes its socket file";
}

TEST(MessagePipe, NeverTakesOverANameThatIsServed) {
  TempFolder temp;
  const auto name = temp / "tun.sock";
  auto first = PipeListener::listen(name);
  ASSERT_TRUE(first);
  PipeListener::ListenError error = PipeListener::ListenError::none;
  // The first listener has accepted nothing, yet its name already counts as served.
  EXPECT_FALSE(PipeListener::listen(name, &error));
  EXPECT_EQ(error, PipeListener::ListenError::inUse);

  // Another program serving the name without our lock file is respected too.
  const auto foreign = temp / "foreign.sock";
  const int fd = bindRaw(foreign);
  ASSERT_EQ(::listen(fd, 4), 0);
  EXPECT_FALSE(PipeListener::listen(foreign, &error));
  EXPECT_EQ(error, PipeListener::ListenError::inUse);
  // The connect succeeds without an accept because it only has to enter the foreign socket's
  // queue. It would fail if the refused listen had removed or replaced the file.
  EXPECT_TRUE(PipeConnection::connect(foreign)) << "its socket is left in place";
  ::close(fd);

  // Once the first server has gone, the name can be served again.
  first.reset();
  EXPECT_TRUE(PipeListener::listen(name));
}

TEST(MessagePipe, StopWakesAWaitingAccept) {
  TempFolder temp;
  auto listener = PipeListener::listen(temp / "tun.sock");
  ASSERT_TRUE(listener);
  // Starts with a value, so an empty result later proves that accept() returned and wrote it.
  std::optional<PipeConnection> accepted{PipeConnection{}};
  std::thread waiter([&] { accepted = listener->accept(); });
  // Gives the thread time to block in accept(). If stop() still came first the result would be the
  // same, since a stopped listener refuses later calls too.
  std::this_thread::sleep_for(20ms);
  listener->stop();
  // Joining first makes it safe to read accepted, which the other thread writes.
  waiter.join();
  EXPECT_EQ(accepted, std::nullopt);
  EXPECT_EQ(listener->accept(), std::nullopt) << "a stopped listener stays stopped";
}

}  // namespace
}  // namespace zanvi::os
