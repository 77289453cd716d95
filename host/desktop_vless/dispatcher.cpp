/*
 * Routes channel calls to handlers and carries their work off the UI thread and their answers back
 * to it. A handler replies at once or builds a Task: tunnel work goes through queueSerial under a
 * run lock, probes and the helper install through runDetached. With a UI loop and a worker,
 * completions are posted back, so the UI-only fields need no lock; without a loop both halves run
 * on the caller. requestGeneration_ numbers connects and disconnects, so that a late completion or
 * health report of an earlier one leaves the current watching alone.
 */
#include <atomic>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "channel/desktop_vless_protocol.h"
#include "channel/method_channel.h"
#include "core_launch/core_secrets.h"
#include "host/desktop_vless/call_args.h"
#include "host/desktop_vless/core_control.h"
#include "host/desktop_vless/core_log_pump.h"
#include "host/desktop_vless/desktop_vless.h"
#include "host/desktop_vless/host_error.h"
#include "host/desktop_vless/kill_switch.h"
#include "host/desktop_vless/probes.h"
#include "host/desktop_vless/serial_worker.h"
#include "host/desktop_vless/service_client.h"
#include "host/desktop_vless/traffic_stats.h"

namespace zanvi::host {

using channel::MethodCall;
using channel::MethodResult;
using channel::Value;
using channel::ValueList;
namespace method = channel::desktop_vless::method;
namespace event = channel::desktop_vless::event;

namespace {

// An error reply: the failure's code on the channel and its text.
void replyError(MethodResult& reply, const HostError& error) {
  reply.error(std::string(channel::desktop_vless::wireCode(error.code)), error.text);
}

}  // namespace

// A unit of work and the completion that answers on the UI thread.
struct Task {
  std::function<void()> work;
  std::function<void()> completion;
};

// Shared ownership lets the timer, the channel handler and posted completions hold weak references
// and do nothing once the object is gone. Completions that capture a raw this rely on the locked
// self around them. Serial work captures a raw this as well, and relies on close() ending the
// worker before core_ is released.
class DesktopVlessModule::Core : public std::enable_shared_from_this<Core> {
 public:
  Core(channel::BinaryMessenger& messenger, std::shared_ptr<UiLoop> ui, HostConfig config)
      : channel_(messenger, std::string(channel::desktop_vless::kChannelName)),
        ui_(std::move(ui)),
        config_(std::move(config)) {}

  // The completion is an empty lambda, not an empty std::function, because calling the latter
  // would throw.
  void queueWork(std::function<void()> work) {
    queueSerial(Task{std::move(work), [] {}});
  }

  // Cannot be part of the constructor: shared_from_this throws until a shared_ptr owns the object.
  // The channel handler is installed last, so the first call already finds the choice between
  // worker and calling thread settled.
  void start() {
    if (ui_) {
      std::weak_ptr<Core> weak = shared_from_this();
      ui_->startRepeatingTimer(config_.healthPeriod, [weak] {
        if (auto self = weak.lock()) {
          self->healthTick();
        }
      });
      worker_ = std::make_unique<SerialWorker>();
      try {
        worker_->start();
      } catch (const std::system_error&) {
        worker_.reset();  // serial work then runs on the calling thread
      }
    }
    channel_.setMethodCallHandler(
        [weak = weak_from_this()](MethodCall call, std::unique_ptr<MethodResult> result) {
          if (auto self = weak.lock()) {
            self->handleMethodCall(std::move(call), std::move(result));
          }
        });
  }

  // The order matters: clearing the handler first keeps new calls out, and shutdownChannel locks a
  // mutex that belongs to the worker, so the worker must still exist then. The flag test avoids
  // stopping everything twice.
  void close() {
    channel_.setMethodCallHandler({});
    if (!shuttingDown_) {
      shutdownChannel();
    }
    worker_.reset();  // ends and joins the worker thread
  }

  void shutdownChannel() {
    // Raised before waiting for the lock: the task now running finishes, and those queued behind
    // it see the flag once they get the lock and skip their work. Nothing queued can therefore
    // start a core after StopAll.
    shuttingDown_.exchange(true);
    watchActive_ = false;
    std::unique_lock<std::mutex> lock;
    if (worker_) {
      lock = std::unique_lock(worker_->runLock());
    }
    StopAll(config_, state_);
  }

 private:
  using Reply = std::shared_ptr<MethodResult>;

  // What answers each method; a method not listed is not implemented.
  using Handler = void (*)(Core& core, const Value& args, const Reply& reply);
  // Built once, on first use. The lambdas capture nothing, which is what lets them convert to
  // plain function pointers, so the Core comes in as an argument. Several entries answer directly
  // on the calling thread, without a Task.
  static const std::unordered_map<std::string_view, Handler>& handlers() {
    static const std::unordered_map<std::string_view, Handler> table{
        {method::kConnect,
         [](Core& core, const Value& args, const Reply& reply) { core.onConnect(args, reply); }},
        {method::kDisconnect,
         [](Core& core, const Value&, const Reply& reply) { core.onDisconnect(reply); }},
        {method::kStats, [](Core& core, const Value&, const Reply& reply) { core.onStats(reply); }},
        {method::kProbeTcp,
         [](Core& core, const Value& args, const Reply& reply) { core.onProbeTcp(args, reply); }},
        {method::kHelperStatus,
         [](Core& core, const Value&, const Reply& reply) {
           reply->success(BuildHelperStatus(core.config_));
         }},
        {method::kHelperInstall,
         [](Core& core, const Value&, const Reply& reply) { core.onHelperInstall(reply); }},
        {method::kNetworkCheck,
         [](Core&, const Value&, const Reply& reply) { reply->success(NetworkCheckAnswer()); }},
        {method::kNetworkStopVpn,
         [](Core&, const Value&, const Reply& reply) { reply->success(Value(false)); }},
        {method::kAppsList,
         [](Core&, const Value&, const Reply& reply) { reply->success(Value(ValueList{})); }},
        {method::kAppsIcon,
         [](Core&, const Value&, const Reply& reply) { reply->success(Value()); }},
        {method::kKillSwitchStatus,
         [](Core& core, const Value&, const Reply& reply) { core.onKillSwitchStatus(reply); }},
        {method::kKillSwitchLift,
         [](Core& core, const Value&, const Reply& reply) { core.onKillSwitchLift(reply); }},
    };
    return table;
  }

  void handleMethodCall(MethodCall call, std::unique_ptr<MethodResult> result) {
    // Shared because the reply is captured in std::function objects, which must be copyable; a
    // unique_ptr capture would not compile.
    Reply reply(std::move(result));
    const auto& table = handlers();
    const auto handler = table.find(call.method);
    if (handler == table.end()) {
      reply->notImplemented();
      return;
    }
    handler->second(*this, call.arguments, reply);
  }

  void onConnect(const Value& args, const Reply& reply) {
    std::string config = StringArg(args, "config");
    if (config.empty()) {
      replyError(*reply, host_errors::ConfigMissing());
      return;
    }
    bool tunnel = BoolArg(args, "tunnel");
    const KillSwitch killSwitch{
        BoolArg(args, std::string(channel::desktop_vless::kKillSwitchArg)),
        BoolArg(args, std::string(channel::desktop_vless::kKillSwitchLanArg))};
    // A new number makes everything still in flight stale. If an earlier connect took 4 and this
    // one takes 5, the earlier completion finds 5 and leaves watchActive_ and controlSecret_ as
    // they are.
    const std::uint32_t generation = ++requestGeneration_;
    // Watching pauses until the new core is up, so ticks neither forward the log nor poll the
    // connection being replaced.
    watchActive_ = false;
    // The control API of the core this connect starts answers only with its secret.
    std::string controlSecret = core::ReadCoreSecrets(config).controlSecret;
    // Filled by the work and read by the completion, which runs only after it. The secret above
    // had to be read first, because config is moved into the work below.
    auto outcome = std::make_shared<Result>();
    queueSerial({[this, outcome, config = std::move(config), tunnel, killSwitch] {
                   *outcome = Connect(config_, state_, config, tunnel, killSwitch);
                 },
                 [this, outcome, reply, generation, controlSecret = std::move(controlSecret)] {
                   if (!outcome->ok) {
                     replyError(*reply, outcome->error);
                     return;
                   }
                   // A connect overtaken by a later connect or disconnect
                   // still answers, but does not switch watching on.
                   if (requestGeneration_ == generation) {
                     watchActive_ = true;
                     // The pump notices a new log only when the file has shrunk. If the old offset
                     // was 900 and the new log already holds 1200 bytes, the first 900 would be
                     // skipped without this reset.
                     logPump_.reset();
                     controlSecret_ = controlSecret;
                   }
                   reply->success(Value(true));
                 }});
  }

  void onDisconnect(const Reply& reply) {
    // A connect still queued or running then completes with an outdated number and cannot switch
    // watching back on.
    ++requestGeneration_;
    watchActive_ = false;
    queueSerial({[this] { StopAll(config_, state_); }, [reply] { reply->success(Value(true)); }});
  }

  // In order with connects and disconnects: a lift never overtakes the start it follows.
  void onKillSwitchStatus(const Reply& reply) {
    // An unset value means the query gave no answer and is sent as null, distinct from false.
    auto blocked = std::make_shared<std::optional<bool>>();
    queueSerial({[this, blocked] { *blocked = QueryBlock(config_); },
                 [blocked, reply] { reply->success(*blocked ? Value(**blocked) : Value()); }});
  }

  void onKillSwitchLift(const Reply& reply) {
    auto lifted = std::make_shared<bool>(false);
    queueSerial({[this, lifted] { *lifted = LiftBlock(config_); },
                 [lifted, reply] { reply->success(Value(*lifted)); }});
  }

  void onStats(const Reply& reply) {
    auto totals = std::make_shared<std::optional<TrafficTotals>>();
    // The port and secret are copied here, on the calling thread, because controlSecret_ may
    // change while the detached thread runs.
    runDetached(
        {[totals, port = config_.controlPort, secret = controlSecret_] {
           *totals = ReadTrafficTotals(port, secret);
         },
         [totals, reply] {
           if (!*totals) {
             reply->success(Value());
             return;
           }
           // The order is fixed: upload first, then download.
           reply->success(Value(ValueList{Value((*totals)->upload), Value((*totals)->download)}));
         }});
  }

  void onProbeTcp(const Value& args, const Reply& reply) {
    // -1 marks a probe without a result and is sent as null; a measured 0 ms still goes out as 0.
    auto millis = std::make_shared<std::int32_t>(-1);
    runDetached({[millis, host = StringArg(args, "host"), port = IntArg(args, "port", 0),
                  timeout = IntArg(args, "timeoutMs", 5000)] {
                   if (auto took = ProbeTcp(host, port, timeout)) {
                     *millis = *took;
                   }
                 },
                 [millis, reply] { reply->success(*millis < 0 ? Value() : Value(*millis)); }});
  }

  void onHelperInstall(const Reply& reply) {
    auto outcome = std::make_shared<InstallOutcome>();
    // The thread gets its own copy of the configuration, so it needs nothing from this object,
    // which may be gone before the install ends. The status is built afresh in the completion and
    // so reflects the state after the install.
    runDetached({[outcome, config = config_] { *outcome = InstallHelper(config); },
                 [this, outcome, reply] {
                   if (!outcome->ok) {
                     replyError(*reply, HostError{HostErrorCode::helperFailed, outcome->message});
                     return;
                   }
                   reply->success(BuildHelperStatus(config_));
                 }});
  }

  // Serial tasks: in call order on the worker, under the run lock.
  void queueSerial(Task task) {
    auto shared = std::make_shared<Task>(std::move(task));
    if (!worker_) {
      {
        // The lock ends before the completion runs. A reply that led to another serial call on
        // this thread would otherwise wait for a mutex the thread already holds.
        std::lock_guard lock(runLock_);
        shared->work();
      }
      shared->completion();
      return;
    }
    // The lock is captured by reference so that the task never reads worker_: reset() in close()
    // nulls that pointer before the worker's destructor runs, while a task may still be going.
    worker_->push([this, shared, &runLock = worker_->runLock()] {
      {
        std::lock_guard lock(runLock);
        // Tested under the lock, since a test made before waiting for it could miss a shutdown
        // that ran in the meantime.
        if (!shuttingDown_) {
          shared->work();
        }
      }
      taskDone(shared);
    });
  }

  // Detached tasks: a thread of their own, touching no module state.
  void runDetached(Task task) {
    auto shared = std::make_shared<Task>(std::move(task));
    if (!ui_) {
      shared->work();
      shared->completion();
      return;
    }
    try {
      // The thread shares ownership of the loop, so it can post even after the Core is gone, but
      // holds the Core only weakly. shared is copied in, not moved, because the catch block still
      // needs it if the thread cannot start.
      std::thread([weak = weak_from_this(), ui = ui_, shared] {
        shared->work();
        ui->post([weak, shared] {
          if (auto self = weak.lock()) {
            self->complete(*shared);
          }
        });
      }).detach();
    } catch (const std::system_error&) {
      // No thread to be had: answer late rather than never.
      shared->work();
      complete(*shared);
    }
  }

  // TaskDone: back on the UI thread.
  void taskDone(const std::shared_ptr<Task>& task) {
    // ui_ is set whenever this runs, because start() creates a worker only when there is a loop.
    ui_->post([weak = weak_from_this(), task] {
      if (auto self = weak.lock()) {
        self->complete(*task);
      }
    });
  }

  // Posted completions pass through here, so one that arrives after shutdown is dropped together
  // with its reply.
  void complete(Task& task) {
    if (!shuttingDown_) {
      task.completion();
    }
  }

  void healthTick() {
    if (!watchActive_ || shuttingDown_) {
      return;
    }
    pumpCoreLog();
    // At most one poll is outstanding. Without this, ticks during a long serial task would pile up
    // polls behind it, while log lines are still forwarded on each tick.
    if (healthPollPending_) {
      return;
    }
    // Must be set before queueing: without a worker the completion runs inside queueSerial and
    // clears the flag, and setting it afterwards would block all later polls.
    healthPollPending_ = true;
    const std::uint32_t generation = requestGeneration_;
    auto report = std::make_shared<HealthReport>();
    queueSerial({[this, report] { *report = PollHealth(config_, state_); },
                 [this, report, generation] { reportFailure(*report, generation); }});
  }

  void reportFailure(const HealthReport& report, std::uint32_t generation) {
    // Cleared before any early return, so that a healthy or outdated report also lets the next
    // tick poll again.
    healthPollPending_ = false;
    if (report.failure.empty()) {
      return;
    }
    // The failure belongs to a connection that was already replaced or ended.
    if (requestGeneration_ != generation || !watchActive_) {
      return;
    }
    // PollHealth has already stopped everything by now; switching watching off keeps later ticks
    // from polling again.
    watchActive_ = false;
    pumpCoreLog();  // the last lines of the log reach the app first
    // Only the first line is sent, because the failure text may carry a log tail after a line
    // feed. Without a line feed, find returns npos and substr keeps the whole text.
    sendEvent(event::kLog, Value("ERROR " + report.failure.substr(0, report.failure.find('\n'))));
    // The code stays -1 when the service connection failed or gave an exit notice, as only an
    // ended child process supplies one.
    sendEvent(event::kExited, Value(static_cast<std::int32_t>(report.exitCode)));
  }

  void pumpCoreLog() {
    logPump_.pump(config_.coreLogPath(),
                  [this](std::string line) { sendEvent(event::kLog, Value(std::move(line))); });
  }

  void sendEvent(std::string_view name, Value argument) {
    if (!shuttingDown_) {
      channel_.invokeMethod(std::string(name), std::move(argument));
    }
  }

  channel::MethodChannel channel_;
  std::shared_ptr<UiLoop> ui_;
  // Const after construction, so the worker and the UI thread read it without a lock.
  const HostConfig config_;
  // Null without a UI loop or when the thread could not be started; queueSerial then runs the work
  // on the caller.
  std::unique_ptr<SerialWorker> worker_;
  std::mutex runLock_;  // the run lock when there is no worker

  // UI thread only.
  std::uint32_t requestGeneration_ = 0;
  bool watchActive_ = false;
  std::string controlSecret_;  // of the core the last current connect started; UI thread only
  bool healthPollPending_ = false;
  CoreLogPump logPump_;

  // Atomic because the worker reads it while the UI thread may be setting it.
  std::atomic<bool> shuttingDown_{false};
  TunnelState state_;  // under the run lock
};

DesktopVlessModule::DesktopVlessModule(channel::BinaryMessenger& messenger,
                                       std::shared_ptr<UiLoop> ui, HostConfig config)
    : core_(std::make_shared<Core>(messenger, std::move(ui), std::move(config))) {
  core_->start();
}

DesktopVlessModule::~DesktopVlessModule() {
  // Completions already posted may still arrive after this; their weak references then find
  // nothing and they do nothing.
  core_->close();
}

void DesktopVlessModule::shutdownChannel() {
  core_->shutdownChannel();
}

void DesktopVlessModule::queueSerial(std::function<void()> work) {
  // Without a worker the work has finished when this returns. Work still waiting in the worker's
  // queue when shutdown begins is skipped.
  core_->queueWork(std::move(work));
}

std::unique_ptr<DesktopVlessModule> RegisterDesktopVless(channel::BinaryMessenger& messenger,
                                                         std::shared_ptr<UiLoop> ui,
                                                         HostConfig config) {
  return std::make_unique<DesktopVlessModule>(messenger, std::move(ui), std::move(config));
}

}  // namespace zanvi::host
