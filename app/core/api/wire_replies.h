#pragma once

// Readers of the backend's JSON replies. Plain C++ (no Qt) so they can be fuzzed on their own.
// Wrong member types never crash: they raise WireError with a short text, or, where the
// caller only needs "an object or nothing", give nothing.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zanvi::wire {

using Json = nlohmann::ordered_json;

class WireError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Guarded decoding: a body that is not a JSON object is no object (never an error).
std::optional<Json> decodeObject(std::string_view body);
// Strict decoding: any JSON value, or WireError("the reply is not JSON").
Json decodeAny(std::string_view body);
// The object, or WireError for any other JSON value.
const Json& asObject(const Json& value);

// The reply object's "error" member when it is a text.
std::optional<std::string> errorText(const std::optional<Json>& reply);

struct AuthReply {
  std::optional<std::string> accessToken;
  std::optional<std::string> refreshToken;
  std::optional<std::string> email;  // "user" object's "email"
};
AuthReply readAuthReply(const std::optional<Json>& reply);

struct AccountReply {
  std::optional<std::string> plan;
  std::optional<std::string> planExpiresAt;  // raw text; the caller parses the date-time
};
// Nothing when there is no "user" object.
std::optional<AccountReply> readAccountReply(const std::optional<Json>& reply);

struct ServerEntry {
  std::string id;
  std::string country;
  std::string countryCode;  // upper-cased
  std::string city;
  bool premium = false;
  std::optional<std::string> audience;
};
std::vector<ServerEntry> readServerList(std::string_view body);

struct VpnLinkReply {
  std::string link;
  std::optional<std::string> subscriptionUrl;
};
VpnLinkReply readVpnLink(std::string_view body);

struct InvoiceReply {
  std::string paymentLink;
  double amountUsd = 0;
};
InvoiceReply readInvoice(const Json& object);

struct ReferralReply {
  std::optional<std::string> code;
  int totalInvited = 0;
  int totalRewarded = 0;
  int daysEarned = 0;
};
ReferralReply readReferrals(const Json& object);

struct TelegramStartReply {
  std::string code;
  std::string url;
  std::string botUsername;
  std::optional<std::string> expiresAt;  // raw text
};
TelegramStartReply readTelegramStart(const Json& object);

struct TelegramPollReply {
  std::string status = "pending";
  std::optional<std::string> accessToken;
  std::optional<std::string> refreshToken;
  std::optional<std::string> email;
};
TelegramPollReply readTelegramPoll(const Json& object);

}  // namespace zanvi::wire
