/*
 * Turns reply bodies into plain structs in two stages: a decoder parses the bytes, then a reader
 * picks out and checks the members. The sign-in, account and error-text readers are lenient and
 * treat a wrong type as absent, while the other readers throw WireError for members they insist
 * on. Callers catch that error and map it to their own failures. The small helpers in the unnamed
 * namespace decide which of the two ways a member is handled.
 */
#include "app/core/api/wire_replies.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zanvi::wire {
namespace {

// Gives null for a non-object as well as for a missing key, so callers need no type check first.
// The pointer refers into `object` and must not outlive it.
const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) {
    return nullptr;
  }
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// A member that must be a text when present; null counts as absent.
std::optional<std::string> optionalText(const Json& object, const char* key) {
  const Json* value = member(object, key);
  if (value == nullptr || value->is_null()) {
    return std::nullopt;
  }
  if (!value->is_string()) {
    throw WireError(std::string("type error: \"") + key + "\" is not a text");
  }
  return value->get<std::string>();
}

// Absent and null both fail here, but an empty text passes.
std::string requiredText(const Json& object, const char* key) {
  auto text = optionalText(object, key);
  if (!text) {
    throw WireError(std::string("type error: \"") + key + "\" is missing");
  }
  return *text;
}

// A member read only when it is a text; anything else counts as absent.
std::optional<std::string> textIfText(const Json* object, const char* key) {
  const Json* value = object == nullptr ? nullptr : member(*object, key);
  if (value == nullptr || !value->is_string()) {
    return std::nullopt;
  }
  return value->get<std::string>();
}

// Takes a Json member function such as &Json::is_string as the test; absent and null members pass.
void requireTypeWhenPresent(const Json& object, const char* key, bool (Json::*check)() const) {
  const Json* value = member(object, key);
  if (value != nullptr && !value->is_null() && !(value->*check)()) {
    throw WireError(std::string("type error: \"") + key + "\" has the wrong type");
  }
}

// Absent and null count as 0, while a text such as "5" throws. Fractions are cut toward zero, so
// 3.9 gives 3.
int wholeNumber(const Json& object, const char* key) {
  const Json* value = member(object, key);
  if (value == nullptr || value->is_null()) {
    return 0;
  }
  if (!value->is_number()) {
    throw WireError(std::string("type error: \"") + key + "\" is not a number");
  }
  const double number = value->get<double>();
  // Converting a double outside the int range to int is undefined behaviour, so values are clamped
  // first: 3000000000 becomes 2147483647.
  constexpr double lo = std::numeric_limits<int>::min();
  constexpr double hi = std::numeric_limits<int>::max();
  if (value->is_number_integer()) {
    const auto whole = value->is_number_unsigned()
                           ? static_cast<double>(value->get<std::uint64_t>())
                           : static_cast<double>(value->get<std::int64_t>());
    return static_cast<int>(std::clamp(whole, lo, hi));
  }
  return static_cast<int>(std::clamp(std::trunc(number), lo, hi));
}

// Changes ASCII letters only, independent of the locale; bytes of multi-byte UTF-8 characters stay
// as they are.
std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : char(c); });
  return text;
}

}  // namespace

std::optional<Json> decodeObject(std::string_view body) {
  // The last argument turns parser exceptions off; bad input comes back as a discarded value,
  // which is tested next.
  Json value = Json::parse(body.begin(), body.end(), nullptr, false);
  if (value.is_discarded() || !value.is_object()) {
    return std::nullopt;
  }
  return value;
}

// Accepts lists, numbers and other JSON values too; callers that need an object pass the result to
// asObject.
Json decodeAny(std::string_view body) {
  Json value = Json::parse(body.begin(), body.end(), nullptr, false);
  if (value.is_discarded()) {
    throw WireError("the reply is not JSON");
  }
  return value;
}

// Returns its argument by reference, so the result is valid only as long as the value passed in.
const Json& asObject(const Json& value) {
  if (!value.is_object()) {
    throw WireError("type error: the reply is not a JSON object");
  }
  return value;
}

std::optional<std::string> errorText(const std::optional<Json>& reply) {
  return reply ? textIfText(&*reply, "error") : std::nullopt;
}

// Never rejects a reply by its shape: missing or mistyped members just stay empty, and the caller
// decides what that means.
AuthReply readAuthReply(const std::optional<Json>& reply) {
  if (!reply) {
    return {};
  }
  const Json* user = member(*reply, "user");
  return {textIfText(&*reply, "accessToken"), textIfText(&*reply, "refreshToken"),
          textIfText(user, "email")};
}

// None means there is no usable "user" object; an account without a plan still gives a reply, with
// empty fields.
std::optional<AccountReply> readAccountReply(const std::optional<Json>& reply) {
  const Json* user = reply ? member(*reply, "user") : nullptr;
  if (user == nullptr || !user->is_object()) {
    return std::nullopt;
  }
  return AccountReply{textIfText(user, "plan"), textIfText(user, "planExpiresAt")};
}

std::vector<ServerEntry> readServerList(std::string_view body) {
  // This local must stay in scope to the end, since `root`, `list` and the loop's entries all
  // refer into it.
  const Json value = decodeAny(body);
  const Json& root = asObject(value);
  std::vector<ServerEntry> servers;
  const Json* list = member(root, "servers");
  // A missing or null list is an empty result, whereas a list of another type is an error.
  if (list == nullptr || list->is_null()) {
    return servers;
  }
  if (!list->is_array()) {
    throw WireError("type error: \"servers\" is not a list");
  }
  servers.reserve(list->size());
  for (const Json& item : *list) {
    // One malformed entry throws and fails the whole list; entries are not skipped one by one.
    const Json& entry = asObject(item);
    // The region is checked for its type but not carried into the ServerEntry.
    requireTypeWhenPresent(entry, "region", &Json::is_string);
    const Json* tier = member(entry, "tier");
    // The id is the one member an entry cannot lack. A country code "de" is stored as "DE", and a
    // tier that is not exactly the text "premium" makes the flag false.
    servers.push_back(
        {requiredText(entry, "id"), optionalText(entry, "country").value_or(""),
         upper(optionalText(entry, "country_code").value_or("")),
         optionalText(entry, "city").value_or(""),
         tier != nullptr && tier->is_string() && tier->get<std::string>() == "premium",
         optionalText(entry, "audience")});
  }
  return servers;
}

VpnLinkReply readVpnLink(std::string_view body) {
  const Json root = decodeAny(body);
  const Json& object = asObject(root);
  return {requiredText(object, "link"), optionalText(object, "subscriptionUrl")};
}

InvoiceReply readInvoice(const Json& object) {
  asObject(object);
  // These three members are checked though not returned, so a wrongly typed one rejects the
  // invoice.
  requireTypeWhenPresent(object, "plan", &Json::is_string);
  requireTypeWhenPresent(object, "period", &Json::is_string);
  requireTypeWhenPresent(object, "days", &Json::is_number);
  const Json* amount = member(object, "amountUsd");
  // Unlike the counters read by wholeNumber, the amount has no default: absent or null throws, so
  // a missing price cannot show up as 0.
  if (amount == nullptr || !amount->is_number()) {
    throw WireError("type error: \"amountUsd\" is not a number");
  }
  return {requiredText(object, "paymentLink"), amount->get<double>()};
}

ReferralReply readReferrals(const Json& object) {
  asObject(object);
  return {optionalText(object, "code"), wholeNumber(object, "totalInvited"),
          wholeNumber(object, "totalRewarded"), wholeNumber(object, "daysEarned")};
}

TelegramStartReply readTelegramStart(const Json& object) {
  asObject(object);
  // The expiry uses the lenient read, so a wrong type leaves it empty and the login service
  // supplies its own.
  return {requiredText(object, "code"), requiredText(object, "url"),
          optionalText(object, "botUsername").value_or(""), textIfText(&object, "expiresAt")};
}

TelegramPollReply readTelegramPoll(const Json& object) {
  asObject(object);
  const Json* user = member(object, "user");
  // Mistyped tokens throw, but a mistyped or missing "user" only leaves the email empty.
  return {optionalText(object, "status").value_or("pending"), optionalText(object, "accessToken"),
          optionalText(object, "refreshToken"), textIfText(user, "email")};
}

}  // namespace zanvi::wire
