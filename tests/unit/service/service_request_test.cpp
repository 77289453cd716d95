/*
 * Checks ParseServiceRequest against the text the service_pipe functions build, so that both ends
 * of the pipe agree on one format. A start carries a key line and may carry a block line; the
 * parser answers with a kind and, for a start, the key and the parsed exceptions. A start without
 * a usable key has a kind of its own, while a bad block line makes the whole request unknown.
 */
#include "service/service_request.h"

#include <gtest/gtest.h>

#include "core_launch/service_pipe_protocol.h"

namespace zanvi::service {
namespace {

using Kind = ServiceRequest::Kind;
namespace wire = core_launch::service_pipe;

// Must stay a key the parser accepts: with a bad one a start reads as startWithoutKey and the
// start tests fail.
constexpr std::string_view kKey = "q83vEjRWeJq83vEjRWeJqw==";

TEST(ServiceRequest, TheHostsOwnRequestsReadBackExactly) {
  const auto plain = ParseServiceRequest(wire::StartRequest(kKey));
  EXPECT_EQ(plain.kind, Kind::start);
  EXPECT_EQ(plain.key, kKey);
  // No block line must leave the optional empty, which is different from a block with no
  // exceptions.
  EXPECT_FALSE(plain.block.has_value());

  const core_launch::BlockExceptions block{{"203.0.113.5", "2001:db8::5"}, true};
  const auto guarded = ParseServiceRequest(wire::StartRequest(kKey, &block));
  EXPECT_EQ(guarded.kind, Kind::start);
  EXPECT_EQ(guarded.key, kKey);
  ASSERT_TRUE(guarded.block.has_value());
  EXPECT_EQ(*guarded.block, block);
  // The exact text is pinned too, since the round trip above would still pass if writer and reader
  // changed together.
  EXPECT_EQ(wire::StartRequest(kKey, &block),
            std::string("start\n") + std::string(kKey) + "\nblock lan 203.0.113.5 2001:db8::5");

  EXPECT_EQ(ParseServiceRequest("stop").kind, Kind::stop);
  EXPECT_EQ(ParseServiceRequest("unblock").kind, Kind::unblock);
  EXPECT_EQ(ParseServiceRequest("block-status").kind, Kind::blockStatus);
  EXPECT_EQ(ParseServiceRequest("start").kind, Kind::startWithoutKey);
  // A missing key and an unreadable one give the same kind, and neither is reported as unknown.
  EXPECT_EQ(ParseServiceRequest("start\nnot-a-key").kind, Kind::startWithoutKey);
}

TEST(ServiceRequest, AnythingElseIsRefusedAndNeverStartsWithoutItsBlock) {
  const std::string start = "start\n" + std::string(kKey);
  const char* refused[] = {
      "Stop",
      "stop\n",
      "unblock ",
      "block-status\n",
      "UNBLOCK",
      "block",
      "",
      // A kill switch line that is not exactly the form: never a start without the block.
      "\nblock",
      "\nblock lan",
      "\nblock no-lan",
      "\nblock  lan 203.0.113.5",
      "\nblock lan 203.0.113.5 ",
      "\nblock LAN 203.0.113.5",
      "\nblock wan 203.0.113.5",
      "\nblock lan 203.0.113.0/24",
      "\nblock lan 0.0.0.0/0",
      "\nblock lan example.com",
      "\nblock lan 203.0.113.5;flush ruleset",
      "\nblock lan [2001:db8::5]",
      "\nblock lan fe80::1%eth0",
      "\nblock lan 203.0.113.256",
      "\nblock lan 1.1.1.1 1.1.1.2 1.1.1.3 1.1.1.4 1.1.1.5",
      "\nblock lan 203.0.113.5\n",
      "\nblock lan 203.0.113.5\nblock no-lan 203.0.113.6",
      "\nkill lan 203.0.113.5",
      "\n",
  };
  for (const char* text : refused) {
    // An entry that begins with a newline is a tail put after a valid start and key; the others
    // are whole requests. So "\nblock" tests a start with a bare block line, while "block" is sent
    // alone.
    const std::string request = text[0] == '\n' ? start + text : std::string(text);
    EXPECT_EQ(ParseServiceRequest(request).kind, Kind::unknown) << request;
  }
}

TEST(ServiceRequest, AddressesAreKeptInTheirCanonicalForm) {
  const auto parsed = ParseServiceRequest("start\n" + std::string(kKey) +
                                          "\nblock no-lan 2001:DB8:0::05 203.0.113.5");
  ASSERT_EQ(parsed.kind, Kind::start);
  ASSERT_TRUE(parsed.block.has_value());
  // 2001:DB8:0::05 comes back as 2001:db8::5, in lower case with its zeros shortened. The
  // addresses keep the order of the request, IPv6 first here.
  EXPECT_EQ(parsed.block->serverAddresses,
            (std::vector<std::string>{"2001:db8::5", "203.0.113.5"}));
  EXPECT_FALSE(parsed.block->allowLan);
}

}  // namespace
}  // namespace zanvi::service
