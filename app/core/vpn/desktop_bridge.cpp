/*
 * Asks the host for things outside a running connection and turns its loosely typed replies into
 * plain values. The helper and network calls await the channel, check that the reply is a map or
 * null, and read its fields through flag, text and texts, which give a default for an absent or
 * null field and throw for one of another kind. The probe differs: it reads a bare number and
 * turns a failure into no result.
 */
#include "app/core/vpn/desktop_bridge.h"

#include <exception>
#include <string>

#include "channel/desktop_vless_protocol.h"
#include "core_launch/core_program.h"
#include "os/folders.h"

namespace zanvi {

namespace method = channel::desktop_vless::method;

namespace {

using channel::Value;

// Folds an absent key and an explicit null into one null pointer, so the readers below need a
// single test for both.
const Value* field(const Value& reply, const char* key) {
  const Value* value = reply.find(key);
  return value == nullptr || value->isNull() ? nullptr : value;
}

[[noreturn]] void wrongKind(const char* key, const char* kind) {
  throw DesktopReplyTypeError(std::string("reply field \"") + key + "\" is not " + kind);
}

// Null is let through because an empty reply is to read as defaults; a list or a number is refused
// here, before its fields are looked up.
void requireMapOrNull(const Value& reply) {
  if (!reply.isNull() && !reply.is<channel::ValueMap>()) {
    throw DesktopReplyTypeError("reply is not a map");
  }
}

bool flag(const Value& reply, const char* key) {
  const Value* value = field(reply, key);
  if (value == nullptr) {
    return false;
  }
  if (const bool* b = value->as<bool>()) {
    return *b;
  }
  wrongKind(key, "a bool");
}

QString text(const Value& reply, const char* key) {
  const Value* value = field(reply, key);
  if (value == nullptr) {
    return {};
  }
  if (const std::string* s = value->as<std::string>()) {
    return QString::fromStdString(*s);
  }
  wrongKind(key, "a string");
}

QStringList texts(const Value& reply, const char* key) {
  const Value* value = field(reply, key);
  if (value == nullptr) {
    return {};
  }
  const auto* list = value->as<channel::ValueList>();
  if (list == nullptr) {
    wrongKind(key, "a list");
  }
  QStringList out;
  for (const Value& item : *list) {
    const std::string* s = item.as<std::string>();
    // One item that is not a string fails the whole list; the strings read before it are not
    // returned.
    if (s == nullptr) {
      wrongKind(key, "a list of strings");
    }
    out << QString::fromStdString(*s);
  }
  return out;
}

HelperStatus helperStatusFrom(const Value& reply) {
  requireMapOrNull(reply);
  HelperStatus status;
  status.installed = flag(reply, "installed");
  status.reachable = flag(reply, "reachable");
  status.version = text(reply, "version");
  status.bundledVersion = text(reply, "bundledVersion");
  status.outdated = flag(reply, "outdated");
  return status;
}

// Built outside the coroutines: GCC 12 miscompiles braced literals inside them.
Value probeArguments(const QString& host, int port) {
  // The only time limit of a probe is the one sent along here; this side sets no timer of its own.
  return channel::ValueMap{{"host", host.toStdString()},
                           {"port", std::int32_t(port)},
                           {"timeoutMs", std::int32_t(5000)}};
}

}  // namespace

QCoro::Task<std::optional<int>> DesktopBridge::probe(QString host, int port) {
  try {
    const Value reply =
        co_await _channel.call(std::string(method::kProbeTcp), probeArguments(host, port));
    if (const auto* ms = reply.as<std::int32_t>()) {
      co_return *ms;
    }
    // The number may arrive in either width; a 64-bit one above INT32_MAX counts as a failed probe
    // instead of being cut to a wrong time.
    if (const auto* ms = reply.as<std::int64_t>(); ms != nullptr && *ms <= INT32_MAX) {
      co_return static_cast<int>(*ms);
    }
  } catch (const std::exception&) {
    // A failed probe is an unreachable server.
  }
  co_return std::nullopt;
}

QCoro::Task<HelperStatus> DesktopBridge::helperStatus() {
  // Nothing is caught here, unlike in probe: channel errors and DesktopReplyTypeError reach
  // whoever awaits the task.
  co_return helperStatusFrom(co_await _channel.call(std::string(method::kHelperStatus)));
}

QCoro::Task<HelperStatus> DesktopBridge::installHelper() {
  co_return helperStatusFrom(co_await _channel.call(std::string(method::kHelperInstall)));
}

QCoro::Task<NetworkCheck> DesktopBridge::networkCheck() {
  const Value reply = co_await _channel.call(std::string(method::kNetworkCheck));
  requireMapOrNull(reply);
  NetworkCheck check;
  check.defaultInterface = text(reply, "defaultInterface");
  check.physicalInterface = text(reply, "physicalInterface");
  check.otherVpn = flag(reply, "otherVpn");
  check.connectedVpns = texts(reply, "connectedVpns");
  check.vpnApps = texts(reply, "vpnApps");
  co_return check;
}

QString DesktopBridge::coreLogPath() {
  // The host's own data folder and file name, so both always mean the same file.
  return QString::fromStdString(os::joinPath(os::localDataFolder(), core::kProxyCoreLogFile));
}

QUrl DesktopBridge::coreLogUri() {
  return QUrl::fromLocalFile(coreLogPath());
}

}  // namespace zanvi
