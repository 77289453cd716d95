/*
 * Turns an imported key into a server entry and reads the endpoint back out of it. The two
 * directions share one text form: host_port::split has to accept what host_port::join wrote into
 * country, so a change to one side needs the matching change to the other. customKeyId hashes the
 * link alone, so a key's name has no part in it.
 */
#include "app/features/servers/custom_server_entry.h"

#include "engine/host_port.h"
#include "engine/percent_decoding.h"

namespace zanvi {
namespace {

QString protocolTag(const std::string& protocol) {
  if (protocol == "vless") {
    return QStringLiteral("VL");
  }
  if (protocol == "vmess") {
    return QStringLiteral("VM");
  }
  if (protocol == "trojan") {
    return QStringLiteral("TR");
  }
  if (protocol == "shadowsocks") {
    return QStringLiteral("SS");
  }
  return QStringLiteral("??");
}

}  // namespace

VpnServerInfo customServerEntry(const CustomKey& key, const ParsedKey& parsed) {
  VpnServerInfo info;
  info.id = key.id;
  info.country = QString::fromStdString(host_port::join(parsed.host, parsed.port));
  info.countryCode = protocolTag(parsed.protocol);
  info.city = key.name.isEmpty() ? QString::fromStdString(parsed.name)
                                 : QString::fromStdString(percent::decode(key.name.toStdString()));
  info.tier = ServerTier::free;
  info.real = true;
  info.link = key.link;
  info.protocol = QString::fromStdString(parsed.label);
  return info;
}

std::optional<std::pair<QString, int>> customEndpoint(const VpnServerInfo& entry) {
  if (!entry.isCustom()) {
    return std::nullopt;
  }
  const auto endpoint = host_port::split(entry.country.toStdString());
  if (!endpoint) {
    return std::nullopt;
  }
  return std::pair(QString::fromStdString(endpoint->first), endpoint->second);
}

QString customKeyId(const QString& link) {
  quint32 hash = 2166136261u;
  for (const char byte : link.toUtf8()) {
    // Plain char may be signed. Without the cast, byte 0xD0 could widen to 0xFFFFFFD0 and change
    // the upper bits as well, so ids would differ between platforms.
    hash ^= static_cast<unsigned char>(byte);
    hash *= 16777619u;
  }
  return QStringLiteral("key-") + QString::number(hash, 16);
}

}  // namespace zanvi
