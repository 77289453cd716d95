#pragma once

#include <QString>
#include <stdexcept>
#include <string>
#include <string_view>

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

// Transport failures (no route, refused, closed, time limit, oversized or unreadable reply).
// The text names the kind first ("SocketException: ...", "ClientException: ...",
// "TimeoutException after ...") so the offline and network checks can recognise it.
class NetworkFailure : public std::runtime_error {
 public:
  explicit NetworkFailure(const std::string& text) : std::runtime_error(text) {}
};

// A reply body that is not the JSON the call needs ("FormatException: ..." or a type error).
class ReplyFormatFailure : public std::runtime_error {
 public:
  explicit ReplyFormatFailure(const std::string& text) : std::runtime_error(text) {}
};

// True when a failure text says the device has no network at all.
bool isOfflineText(std::string_view text);
bool isOfflineFailure(const std::exception& error);

// What the user reads when the device has no network at all.
QString noInternetText();

// The failure's text as the app shows or logs it.
QString failureText(const std::exception& error);

}  // namespace zanvi
