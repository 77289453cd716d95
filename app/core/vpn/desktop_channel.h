#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "channel/binary_messenger.h"
#include "channel/desktop_vless_protocol.h"
#include "channel/method_channel.h"
#include "channel/value.h"

namespace zanvi {

// The host answered a call with an error envelope.
class DesktopChannelError : public std::runtime_error {
 public:
  DesktopChannelError(std::string code, std::string message)
      : std::runtime_error(code + ": " + message),
        _code(std::move(code)),
        _message(std::move(message)) {}
  const std::string& code() const { return _code; }
  const std::string& message() const { return _message; }

 private:
  std::string _code;
  std::string _message;
};

// Nobody handles the channel on the other side: the host module is not linked.
class DesktopChannelNotLinked : public std::runtime_error {
 public:
  explicit DesktopChannelNotLinked(const std::string& method)
      : std::runtime_error("no handler for desktop channel method " + method) {}
};

// A reply whose value is not of the kind the caller needs.
class DesktopReplyTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The app's end of the host channel. Calls are awaitable; replies and pushed
// calls may arrive on any thread and are always delivered on the UI thread
// (the application object's), in arrival order. Create it on that thread.
class DesktopChannel : public QObject {
  Q_OBJECT

 public:
  static constexpr std::string_view kName = channel::desktop_vless::kChannelName;
  // A call the host pushes: method name and its argument.
  using EventHandler = std::function<void(const std::string& method, const channel::Value& arg)>;

  explicit DesktopChannel(channel::BinaryMessenger& messenger, QObject* parent = nullptr);
  ~DesktopChannel() override;

  // The success value of `method`. Throws DesktopChannelError for an error
  // envelope and DesktopChannelNotLinked for an empty (not implemented) reply.
  // A call still waiting when this object goes away never resumes.
  QCoro::Task<channel::Value> call(std::string method, channel::Value arguments = {});

  // Replaces the handler of pushed calls ("log", "exited"); empty drops them.
  void setEventHandler(EventHandler handler);

 private:
  channel::MethodChannel _channel;
  EventHandler _eventHandler;
};

}  // namespace zanvi
