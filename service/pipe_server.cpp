#include "service/pipe_server.h"

#include <chrono>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "core_launch/core_program.h"
#include "core_launch/core_secrets.h"
#include "core_launch/log_tail.h"
#include "core_launch/service_pipe_protocol.h"
#include "os/message_pipe.h"
#include "service/client_check.h"
#include "service/service_error.h"
#include "service/service_request.h"

namespace zanvi::service {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace wire = core_launch::service_pipe;

constexpr auto kFirstRequestLimit = 5000ms;
constexpr auto kSendLimit = 5000ms;
// How often an idle connection looks at the stop event and at its core.
constexpr auto kTick = 100ms;

const std::string kRefusal = pipe_texts::ForeignCaller();

class Connection {
 public:
  Connection(ServiceState& state, os::PipeConnection pipe, std::uint64_t serial)
      : state_(state), pipe_(std::move(pipe)), serial_(serial) {}

  void run() {
    const auto firstRequestDeadline = Clock::now() + kFirstRequestLimit;
    while (!state_.stop.isSet()) {
      if (!sendExitNoticeIfCoreEnded()) {
        break;
      }
      auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(kTick);
      if (!verified_) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(firstRequestDeadline - Clock::now());
        if (left.count() <= 0) {
          break;  // nothing asked within the limit
        }
        limit = std::min(limit, left);
      }
      os::PipeConnection::ReadStatus status{};
      const auto request = pipe_.read(limit, wire::kMaxRequestBytes, &status);
      if (!request) {
        if (status == os::PipeConnection::ReadStatus::timedOut) {
          continue;
        }
        break;  // gone, broken, or a request over the limit
      }
      if (!verified_) {
        if (!isTrustedClient(pipe_, state_.paths.hostProgram)) {
          pipe_.write(kRefusal, kSendLimit);
          break;
        }
        verified_ = true;
      }
      if (!pipe_.write(handle(*request), kSendLimit)) {
        break;
      }
    }
    // A core lives exactly as long as the connection that started it.
    std::lock_guard lock(state_.lock);
    state_.core.stopCoreIfOwner(serial_);
  }

 private:
  std::string handle(const std::string& text) {
    const ServiceRequest request = ParseServiceRequest(text);
    switch (request.kind) {
      case ServiceRequest::Kind::start:
        return start(request);
      case ServiceRequest::Kind::startWithoutKey:
        return pipe_texts::Failed(pipe_texts::StartWithoutKey());
      case ServiceRequest::Kind::stop: {
        // The core only: a kill switch's block stays until "unblock".
        {
          std::lock_guard lock(state_.lock);
          state_.core.stopCoreIfOwner(serial_);
        }
        watchedCore_.reset();
        return std::string(wire::kOk);
      }
      case ServiceRequest::Kind::unblock: {
        std::lock_guard lock(state_.lock);
        return state_.block->lift() ? std::string(wire::kOk)
                                    : pipe_texts::Failed(pipe_texts::BlockNotLifted());
      }
      case ServiceRequest::Kind::blockStatus: {
        std::lock_guard lock(state_.lock);
        return wire::WithText(wire::kOk,
                              state_.block->present() ? wire::kBlockOn : wire::kBlockOff);
      }
      case ServiceRequest::Kind::unknown:
        break;
    }
    return pipe_texts::UnknownCommand();
  }

  std::string start(const ServiceRequest& request) {
    // The caller's own proxy core, and only the caller's, leaves outside the tunnel.
    const core_launch::TunnelHop hop{request.key, state_.paths.proxyCoreProgram, pipe_.peerUid()};
    std::lock_guard lock(state_.lock);
    // The block goes up before the core, so a core that dies at once already finds it; a
    // start without the kill switch means the user turned it off.
    if (request.block) {
      std::string failure;
      if (!state_.block->block(*request.block, failure)) {
        return pipe_texts::Failed(failure);
      }
    } else if (state_.block->present() && !state_.block->lift()) {
      return pipe_texts::Failed(pipe_texts::BlockNotLifted());
    }
    const core_launch::LaunchOutcome result = state_.core.startCore(serial_, hop);
    if (!result.ok) {
      // A core this connection watched was stopped by the attempt: the
      // watch stays and reports it.
      return pipe_texts::Failed(result.failure);
    }
    watchedCore_ = state_.core.generation();
    return std::string(wire::kOk);
  }

  // False when the notice could not be sent.
  bool sendExitNoticeIfCoreEnded() {
    if (!watchedCore_) {
      return true;
    }
    std::string notice;
    {
      // Owner test, log read and clearing the record happen as one step.
      std::lock_guard lock(state_.lock);
      CoreLauncher& core = state_.core;
      if (!core.watchedCoreGone(*watchedCore_)) {
        return true;
      }
      if (core.owner() == serial_) {
        notice = pipe_texts::CoreEnded(
            core.endedCoreExitCode(),
            core_launch::ReadCleanTail(core.paths().coreLog, core::kLogTailBytes));
        core.stopCore();
        core.clearOwner();
      } else {
        notice = pipe_texts::TakenOver();
      }
    }
    watchedCore_.reset();
    return pipe_.write(notice, kSendLimit);
  }

  ServiceState& state_;
  os::PipeConnection pipe_;
  const std::uint64_t serial_;
  bool verified_ = false;
  std::optional<std::uint64_t> watchedCore_;  // the core this connection started
};

void startWorker(ServiceState& state, os::PipeConnection pipe) {
  const auto uid = pipe.peerUid();
  if (!state.slots.take(uid)) {
    return;  // over the limit: the connection closes unanswered
  }
  const std::uint64_t serial = state.nextSerial++;
  ++state.activeWorkers;
  try {
    std::thread([&state, pipe = std::move(pipe), serial, uid]() mutable {
      Connection(state, std::move(pipe), serial).run();
      state.slots.give(uid);
      --state.activeWorkers;
    }).detach();
  } catch (const std::system_error&) {
    state.slots.give(uid);
    --state.activeWorkers;  // no thread: the client's connection closes unanswered
  }
}

}  // namespace

void runPipeListener(ServiceState& state, const std::function<void()>& ready) {
  bool firstAttempt = true;
  while (!state.stop.isSet()) {
    auto listener = os::PipeListener::listen(state.paths.pipeName);
    if (firstAttempt) {
      firstAttempt = false;
      ready();
    }
    if (!listener) {
      // Held by another live process, or the system refused: try again later.
      state.stop.waitFor(1000ms);
      continue;
    }
    state.stop.setHook([&listener] { listener->stop(); });
    while (auto pipe = listener->accept()) {
      startWorker(state, std::move(*pipe));
    }
    state.stop.setHook(nullptr);
  }
}

}  // namespace zanvi::service
