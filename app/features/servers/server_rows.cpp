/*
 * Builds the display pieces of catalogue rows: coloured tags, latency text, the id of the
 * connected entry and the search test. The functions keep no state, so a row's tags depend on the
 * arguments and on the language L::t picks at the call. The order in which tags are appended is
 * the order of the returned list.
 */
#include "app/features/servers/server_rows.h"

#include "app/core/l10n/l.h"
#include "app/core/vpn/vpn_service.h"

namespace zanvi::server_rows {
namespace {

// Up to this many milliseconds a measured latency counts as good.
constexpr int kGoodLatencyMs = 149;

QVariant onlineTag() {
  return tag(L::t(QStringLiteral("в сети"), QStringLiteral("online")), QStringLiteral("solid"));
}

}  // namespace

QVariant tag(const QString& text, const QString& tone) {
  return QVariant::fromValue(RowTag{text, tone});
}

QString msText(int ms) {
  return QString::number(ms) + L::t(QStringLiteral(" мс"), QStringLiteral(" ms"));
}

QString onlineId(const VpnService& vpn) {
  if (vpn.state() != VpnConnectionState::connected) {
    return {};
  }
  // The service may be connected and still name no current server; the id is then empty, as when
  // disconnected.
  const std::optional<VpnServerInfo> current = vpn.currentServer();
  return current ? current->id : QString();
}

bool matches(const VpnServerInfo& server, const QString& search) {
  // For example " AMS " becomes "ams" and finds the id "nl-ams-1".
  const QString needle = search.trimmed().toLower();
  return needle.isEmpty() || server.country.toLower().contains(needle) ||
         server.city.toLower().contains(needle) || server.id.contains(needle) ||
         server.cityName().toLower().contains(needle);
}

QVariantList catalogueTags(const VpnServerInfo& server, bool online, std::optional<int> latency) {
  QVariantList tags;
  if (online) {
    tags << onlineTag();
  }
  tags << tag(server.protocolLabel().toLower(), QStringLiteral("outline"));
  if (server.tier == ServerTier::premium) {
    tags << tag(QStringLiteral("premium"), QStringLiteral("red"));
  }
  // A demo entry's own latency comes first and stays neutral, so 24 ms is "outline" there; a
  // measured 149 ms is green and 150 ms is not.
  if (!server.real && server.latency) {
    tags << tag(msText(*server.latency), QStringLiteral("outline"));
  } else if (latency) {
    tags << tag(msText(*latency),
                *latency <= kGoodLatencyMs ? QStringLiteral("green") : QStringLiteral("outline"));
  }
  return tags;
}

QVariantList keyTags(const VpnServerInfo& server, bool online,
                     std::optional<std::optional<int>> probed) {
  QVariantList tags;
  if (online) {
    tags << onlineTag();
  }
  tags << tag(server.protocol.value_or(QStringLiteral("key")), QStringLiteral("outline"));
  // The outer optional tells whether the check has run, the inner one whether the server answered:
  // no tag, a red tag or a time.
  if (probed) {
    tags << (probed->has_value()
                 ? tag(msText(**probed), QStringLiteral("green"))
                 : tag(L::t(QStringLiteral("не отвечает"), QStringLiteral("no answer")),
                       QStringLiteral("red")));
  }
  return tags;
}

}  // namespace zanvi::server_rows
