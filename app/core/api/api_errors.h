#pragma once

#include <QString>
#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>

namespace zanvi {

// A backend call that cannot go on without a (fresh) sign-in. Text form "auth_required".
class AuthRequiredException : public std::runtime_error {
 public:
  AuthRequiredException() : std::runtime_error("auth_required") {}
};

// The key request for a server that needs a paid plan. Text form "paid_plan_required".
class PaidPlanRequiredException : public std::runtime_error {
 public:
  PaidPlanRequiredException() : std::runtime_error("paid_plan_required") {}
};

// A refused call: carries one message (a short code, a server text or a fallback text).
// Its text form is "Exception: " + message, which is what callers strip and compare.
class BackendFailure : public std::runtime_error {
 public:
  explicit BackendFailure(const QString& message)
      : std::runtime_error("Exception: " + message.toStdString()), _message(message) {}
  const QString& message() const { return _message; }

 private:
  QString _message;
};

// How a request got no usable answer, as the transport told it.
enum class NetworkFailureKind {
  hostLookup,   // the name did not resolve
  refused,      // the far end (or the proxy) refused the connection
  unreachable,  // no route to the network
  closedEarly,  // the connection closed before the answer was complete
  timedOut,     // a time limit of the request ran out
  tls,          // the TLS handshake failed
  httpStatus,   // the answer was an error status where a body was needed
  other,        // anything else the transport reported, or an oversized reply
};

// A transport failure held as a value: its kind, the system's own message (or a short
// description where the system gives none, as for a time limit) and the address asked.
// Its text form is the message, so a user who sees the raw failure reads the system's words.
class NetworkFailure : public std::runtime_error {
 public:
  NetworkFailure(NetworkFailureKind kind, const QString& message, QString address = {})
      : std::runtime_error(message.toStdString()),
        _kind(kind),
        _message(message),
        _address(std::move(address)) {}

  static NetworkFailure timedOut(std::chrono::milliseconds limit, QString address = {});
  static NetworkFailure httpStatus(int status, QString address = {});

  NetworkFailureKind kind() const { return _kind; }
  const QString& message() const { return _message; }
  const QString& address() const { return _address; }

 private:
  NetworkFailureKind _kind;
  QString _message;
  QString _address;
};

// A reply body that is not the JSON the call needs ("the reply is not JSON" or a type error).
class ReplyFormatFailure : public std::runtime_error {
 public:
  explicit ReplyFormatFailure(const std::string& text) : std::runtime_error(text) {}
};

// The device has no network at all: the name did not resolve or no route leads out.
bool isOfflineFailure(const std::exception& error);
// The request never got an answer: any transport failure.
bool isNetworkFailure(const std::exception& error);

// What the user reads when the device has no network at all.
QString noInternetText();

// The failure's text as the app shows or logs it.
QString failureText(const std::exception& error);

}  // namespace zanvi
