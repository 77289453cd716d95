// The named pipe with overlapped I/O: messages, time limits, over-long
// messages, a closed peer, the first-instance rule and the pipe's security.

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "os/message_pipe.h"
#include "win32/win_test_support.h"

namespace zanvi::os {
namespace {

using namespace std::chrono_literals;
using Status = PipeConnection::ReadStatus;

// The pid separates test processes and the counter separates calls within one. The counter is a
// plain int, so names are to be made on one thread at a time.
std::string uniqueName() {
  static int counter = 0;
  return "\\\\.\\pipe\\zanvi-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
         std::to_string(++counter);
}

// A listener and one connected pair of ends.
struct Pair {
  // Declared first and so destroyed last: both ends are closed before the listener goes.
  PipeListener listener;
  PipeConnection server;
  PipeConnection client;
};

// accept waits for a client, so it runs on a second thread while this one connects. The name
// exists once listen returns, so connect need not wait for that thread to reach accept. The join
// must come before server is read, as the other thread writes it.
Pair connectPair(const std::string& name) {
  auto listener = PipeListener::listen(name);
  EXPECT_TRUE(listener.has_value());
  std::optional<PipeConnection> server;
  std::thread accepting([&] { server = listener->accept(); });
  auto client = PipeConnection::connect(name);
  accepting.join();
  EXPECT_TRUE(client.has_value());
  EXPECT_TRUE(server.has_value());
  return {std::move(*listener), std::move(*server), std::move(*client)};
}

TEST(MessagePipe, MessagesKeepTheirBoundariesBothWays) {
  Pair pair = connectPair(uniqueName());
  ASSERT_TRUE(pair.client.write("start", 1000ms));
  // An empty message is still a message. It must arrive as an empty string with status ok, not as
  // nullopt, which means that nothing was read.
  ASSERT_TRUE(pair.client.write("", 1000ms));
  Status status{};
  // Both messages were written before this first read, so a pipe that kept no boundaries could
  // hand them over joined.
  EXPECT_EQ(pair.server.read(1000ms, 255, &status), "start");
  EXPECT_EQ(status, Status::ok);
  EXPECT_EQ(pair.server.read(1000ms, 255, &status), "");
  EXPECT_EQ(status, Status::ok);
  const std::string reply = "exited\n" + std::string(3000, 'z');
  ASSERT_TRUE(pair.server.write(reply, 1000ms));
  // Asking for the waiting bytes must not consume them: all 7 + 3000 = 3007 bytes are still there
  // for the read that follows, and 0 remain after it.
  EXPECT_EQ(pair.client.bytesWaiting(), reply.size());
  EXPECT_EQ(pair.client.read(1000ms), reply);
  EXPECT_EQ(pair.client.bytesWaiting(), 0u);
}

TEST(MessagePipe, ReadWaitsNoLongerThanItsLimitAndLosesNothing) {
  Pair pair = connectPair(uniqueName());
  Status status{};
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(pair.client.read(200ms, 65536, &status), std::nullopt);
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(status, Status::timedOut);
  // The limit is 200 ms. The bounds are wide on both sides, for a coarse timer below and a busy
  // machine above.
  EXPECT_GE(waited, 150ms);
  EXPECT_LT(waited, 3000ms);
  // The cancelled read took nothing away from the next message.
  ASSERT_TRUE(pair.server.write("ok", 1000ms));
  EXPECT_EQ(pair.client.read(1000ms), "ok");
}

TEST(MessagePipe, OverLongMessageIsRefusedAndConsumed) {
  Pair pair = connectPair(uniqueName());
  // 256 bytes is one more than the limit of 255 that the server passes to read.
  ASSERT_TRUE(pair.client.write(std::string(256, 's'), 1000ms));
  ASSERT_TRUE(pair.client.write("stop", 1000ms));
  Status status{};
  EXPECT_EQ(pair.server.read(1000ms, 255, &status), std::nullopt);
  EXPECT_EQ(status, Status::tooLong);
  // The whole long message must be gone by now. If only its first part had been consumed, this
  // read would return the rest of it in place of the next request.
  EXPECT_EQ(pair.server.read(1000ms, 255, &status), "stop");
}

TEST(MessagePipe, ClosedPeerIsSeenAsClosed) {
  Pair pair = connectPair(uniqueName());
  pair.client.close();
  Status status{};
  // A closed peer has its own status, so a caller can tell it from a read that ran out of time.
  EXPECT_EQ(pair.server.read(1000ms, 255, &status), std::nullopt);
  EXPECT_EQ(status, Status::closed);
  EXPECT_FALSE(pair.server.write("exited\n", 1000ms));
  // No value means that the peer is gone; 0 would mean an open pipe with nothing in it.
  EXPECT_EQ(pair.server.bytesWaiting(), std::nullopt);
}

TEST(MessagePipe, WriteGivesUpWhenNobodyReadsWithinTheLimit) {
  Pair pair = connectPair(uniqueName());
  // Fill both pipe buffers; the write that no longer fits must end by its limit.
  const std::string chunk(65536, 'f');
  bool blocked = false;
  // At most 8 chunks of 65536 bytes, 524288 in all, are written while nobody reads. The loop ends
  // at the first write that gives up, and if every one fits the check after it fails.
  for (int i = 0; i < 8 && !blocked; ++i) {
    const auto started = std::chrono::steady_clock::now();
    blocked = !pair.client.write(chunk, 300ms);
    if (blocked) {
      EXPECT_LT(std::chrono::steady_clock::now() - started, 3000ms);
    }
  }
  EXPECT_TRUE(blocked) << "the pipe never filled up";
}

TEST(MessagePipe, OnlyOneProcessServesAName) {
  const std::string name = uniqueName();
  // first has to stay alive through the test, as the name is in use only while its listener
  // exists.
  auto first = PipeListener::listen(name);
  ASSERT_TRUE(first.has_value());
  PipeListener::ListenError error{};
  const auto second = PipeListener::listen(name, &error);
  if (second && test::runningUnderWine()) {
    GTEST_SKIP() << "Wine ignores FILE_FLAG_FIRST_PIPE_INSTANCE when the name is already served";
  }
  EXPECT_FALSE(second.has_value());
  EXPECT_EQ(error, PipeListener::ListenError::inUse);
}

TEST(MessagePipe, NextInstanceWaitsBeforeTheFirstClientIsServed) {
  const std::string name = uniqueName();
  Pair pair = connectPair(name);
  // Nobody is accepting now, yet a second client finds an instance.
  PipeConnection::ConnectError error{};
  // connectPair called accept just once and that call has returned. The instance found here must
  // therefore have been created before accept handed over the first client, or the name would have
  // had no free instance.
  auto second = PipeConnection::connect(name, &error);
  EXPECT_TRUE(second.has_value()) << static_cast<int>(error);
}

TEST(MessagePipe, StopWakesAWaitingAccept) {
  auto listener = PipeListener::listen(uniqueName());
  ASSERT_TRUE(listener.has_value());
  // Starts out holding a connection, so the last check proves that accept itself returned nothing
  // and not merely that the variable was never written.
  std::optional<PipeConnection> accepted{PipeConnection{}};
  std::thread accepting([&] { accepted = listener->accept(); });
  ::Sleep(100);
  // The pause before this gives the other thread time to be waiting inside accept. If stop did not
  // wake it, the join below would never return.
  listener->stop();
  accepting.join();
  EXPECT_FALSE(accepted.has_value());
}

TEST(MessagePipe, ConnectToAMissingPipeSaysNotFound) {
  PipeConnection::ConnectError error{};
  EXPECT_FALSE(PipeConnection::connect(uniqueName(), &error).has_value());
  // The name was made just now and nobody listens on it, so the error must say that the pipe is
  // missing and not that it is busy.
  EXPECT_EQ(error, PipeConnection::ConnectError::notFound);
}

// In the expected text P marks a DACL that takes no inherited entries. SY is the local system
// account, BA the built-in administrators and IU the interactive users; the first two get full
// access and the last only the rights in the mask.
TEST(MessagePipe, InstancesCarryTheProtectedDacl) {
  const std::string name = uniqueName();
  auto listener = PipeListener::listen(name);
  ASSERT_TRUE(listener.has_value());
  // Opened as the one client, with the right to read the security only.
  os::win32::Handle pipe(::CreateFileW(os::win32::widen(name).c_str(), READ_CONTROL, 0, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
  // GetSecurityInfo allocates the descriptor and points dacl into it, so only the descriptor is
  // freed, with LocalFree.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  // Stays in place when the pipe could not be opened, so that case fails the status check below
  // and does not pass for success.
  DWORD status = ERROR_INVALID_HANDLE;
  if (pipe) {
    status = ::GetSecurityInfo(pipe.get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                               nullptr, &dacl, nullptr, &descriptor);
  }
  if (status != ERROR_SUCCESS && test::runningUnderWine()) {
    GTEST_SKIP() << "Wine cannot read a named pipe's security descriptor back (error " << status
                 << ")";
  }
  ASSERT_EQ(status, ERROR_SUCCESS);
  LPWSTR text = nullptr;
  ASSERT_TRUE(::ConvertSecurityDescriptorToStringSecurityDescriptorW(
      descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr));
  // The text is copied into a string before its buffer is freed.
  const std::string sddl = os::win32::narrow(text);
  ::LocalFree(text);
  ::LocalFree(descriptor);
  if (sddl == "D:" && test::runningUnderWine()) {
    GTEST_SKIP() << "Wine keeps no DACL on named pipes";
  }
  // Full access may be kept as the generic right or mapped to the pipe's own.
  EXPECT_TRUE(sddl == "D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x12019b;;;IU)" ||
              sddl == "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x12019b;;;IU)")
      << sddl;
}

TEST(MessagePipe, EachEndKnowsTheOthersProcess) {
  Pair pair = connectPair(uniqueName());
  if (test::runningUnderWine() && pair.client.peerPid() == 0) {
    GTEST_SKIP() << "Wine 8 answers 0 for a named pipe's server and client process ids";
  }
  // Both ends were opened by this test process, so each must report this process's own id as its
  // peer.
  EXPECT_EQ(pair.client.peerPid(), ::GetCurrentProcessId());
  EXPECT_EQ(pair.server.peerPid(), ::GetCurrentProcessId());
}

}  // namespace
}  // namespace zanvi::os
