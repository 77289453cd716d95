#include "app/core/vpn/desktop_channel.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <memory>
#include <utility>

#include "app/core/one_shot.h"

namespace zanvi {

DesktopChannel::DesktopChannel(channel::BinaryMessenger& messenger, QObject* parent)
    : QObject(parent), _channel(messenger, std::string(kName)) {
  QPointer<DesktopChannel> self(this);
  _channel.setMethodCallHandler(
      [self](channel::MethodCall call, std::unique_ptr<channel::MethodResult> result) {
        // The host never waits for these; answer at once and handle them in order on our thread.
        const bool known = call.method == channel::desktop_vless::event::kLog ||
                           call.method == channel::desktop_vless::event::kExited;
        if (known) {
          result->success();
        } else {
          result->notImplemented();
        }
        if (!known) {
          return;
        }
        // Posted to the application object (on the UI thread): this object may be going away
        // on that thread while the host answers from another one.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, call = std::move(call)] {
              if (self && self->_eventHandler) {
                self->_eventHandler(call.method, call.arguments);
              }
            },
            Qt::QueuedConnection);
      });
}

DesktopChannel::~DesktopChannel() {
  _channel.setMethodCallHandler({});
}

void DesktopChannel::setEventHandler(EventHandler handler) {
  _eventHandler = std::move(handler);
}

QCoro::Task<channel::Value> DesktopChannel::call(std::string method, channel::Value arguments) {
  // One outstanding call: its reply, once it is back on the UI thread.
  auto pending = std::make_shared<OneShot<channel::MethodReply>>();
  QPointer<DesktopChannel> self(this);
  _channel.invokeMethod(method, std::move(arguments),
                        [self, pending](const channel::MethodReply& reply) {
                          // Always resume on the UI thread, after the sender's stack unwound;
                          // never once this object is gone.
                          QMetaObject::invokeMethod(
                              QCoreApplication::instance(),
                              [self, pending, reply] {
                                if (!self) {
                                  return;
                                }
                                pending->deliver(reply);
                              },
                              Qt::QueuedConnection);
                        });
  channel::MethodReply reply = co_await pending->wait();
  switch (reply.kind) {
    case channel::MethodReply::Kind::success:
      co_return std::move(reply.result);
    case channel::MethodReply::Kind::error:
      throw DesktopChannelError(reply.code, reply.message.value_or(std::string()));
    case channel::MethodReply::Kind::notImplemented:
      break;
  }
  throw DesktopChannelNotLinked(method);
}

}  // namespace zanvi
