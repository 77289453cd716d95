/*
 * Joins two MethodChannels through an InProcessLink and checks what the caller gets back for the
 * ways a call can end. A call leaves one end, reaches the handler set under the same channel name
 * at the other, and the reply comes back to the caller's callback. Without posters all of this
 * happens inside invokeMethod, so the results can be checked on the next line. With a poster the
 * call waits as a job that the test has to run itself.
 */
#include "channel/method_channel.h"

#include <gtest/gtest.h>

#include <deque>

namespace zanvi::channel {
namespace {

TEST(MethodChannel, CallsAndRepliesCrossTheLink) {
  InProcessLink link;
  MethodChannel host(link.first(), "da.devezuvi.ved/desktop_vless");
  MethodChannel app(link.second(), "da.devezuvi.ved/desktop_vless");
  host.setMethodCallHandler([](MethodCall call, std::unique_ptr<MethodResult> result) {
    if (call.method == "echo") {
      result->success(call.arguments);
      result->error("late", "ignored");  // a second answer is dropped
    } else if (call.method == "fail") {
      result->error("bad_args", "config missing");
    } else {
      result->notImplemented();
    }
  });

  std::vector<MethodReply> replies;
  auto collect = [&](const MethodReply& r) { replies.push_back(r); };
  app.invokeMethod("echo", Value(ValueMap{{"k", Value(1)}}), collect);
  app.invokeMethod("fail", Value(), collect);
  app.invokeMethod("other", Value(), collect);
  // ASSERT ends the test here, because the lines below index replies and would read past the end
  // of a shorter vector.
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0], MethodReply::success(Value(ValueMap{{"k", Value(1)}})));
  EXPECT_EQ(replies[1], MethodReply::error("bad_args", "config missing"));
  EXPECT_EQ(replies[2].kind, MethodReply::Kind::notImplemented);

  // Without a handler on the far side the caller learns "not implemented".
  host.setMethodCallHandler({});
  replies.clear();
  app.invokeMethod("echo", Value(), collect);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].kind, MethodReply::Kind::notImplemented);
}

TEST(MethodChannel, MalformedBytesAreAnsweredNotCrashed) {
  InProcessLink link;
  MethodChannel host(link.first(), "c");
  bool reached = false;
  host.setMethodCallHandler([&](MethodCall, std::unique_ptr<MethodResult>) { reached = true; });
  Bytes answer;
  // Raw bytes sent past MethodChannel: 7 is the string tag and 9 the length, but one byte follows.
  // No method name can be read, so the channel has to answer in place of the handler.
  link.second().send("c", Bytes{7, 9, 'x'}, [&](const Bytes& a) { answer = a; });
  EXPECT_FALSE(reached);
  auto reply = decodeReply(answer);
  ASSERT_TRUE(std::holds_alternative<MethodReply>(reply));
  EXPECT_EQ(std::get<MethodReply>(reply).code, "malformed_call");

  // A garbage reply reaches the caller as an error.
  link.second().setMessageHandler("d", [](const Bytes&, BinaryReply r) { r(Bytes{5, 5}); });
  // The reply this caller gets starts with 5, neither the success mark 0 nor the error mark 1.
  MethodChannel caller(link.first(), "d");
  MethodReply got;
  caller.invokeMethod("m", Value(), [&](const MethodReply& r) { got = r; });
  EXPECT_EQ(got.code, "malformed_reply");
}

TEST(MethodChannel, PostersDeliverLaterOnTheirOwnQueue) {
  InProcessLink link;
  std::deque<std::function<void()>> hostQueue;
  link.setPosters(nullptr, [&](std::function<void()> job) { hostQueue.push_back(job); });
  MethodChannel app(link.first(), "c");
  MethodChannel host(link.second(), "c");
  host.setMethodCallHandler(
      [](MethodCall, std::unique_ptr<MethodResult> result) { result->success(Value(true)); });
  std::optional<MethodReply> got;
  app.invokeMethod("m", Value(), [&](const MethodReply& r) { got = r; });
  EXPECT_FALSE(got.has_value());
  // The one job is the call on its way to the host. Running it calls the handler, and the reply
  // reaches got at once, since the first end has no poster.
  ASSERT_EQ(hostQueue.size(), 1u);
  hostQueue.front()();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, MethodReply::success(Value(true)));
}

}  // namespace
}  // namespace zanvi::channel
