#include "app/features/servers/servers_presenter.h"

#include <QVariantMap>

#include "app/core/fx/app_fx.h"
#include "app/core/l10n/l.h"
#include "app/core/vpn/vpn_service.h"
#include "app/features/auth/auth_state.h"
#include "app/features/servers/server_rows.h"
#include "app/features/servers/servers_state.h"

namespace zanvi {

namespace {

// Up to this many milliseconds a measured latency counts as good.
constexpr int kGoodLatencyMs = 149;

}  // namespace

ServersPresenter::ServersPresenter(Deps deps, QObject* parent)
    : QObject(parent), servers_(deps.servers), vpn_(deps.vpn), auth_(deps.auth), fx_(deps.fx) {
  QObject::connect(&servers_, &ServersState::changed, this, &ServersPresenter::changed);
  QObject::connect(&vpn_, &VpnService::changed, this, &ServersPresenter::changed);
}

void ServersPresenter::setSearch(const QString& text) {
  if (text == search_) {
    return;
  }
  search_ = text;
  emit changed();
}

QString ServersPresenter::subtitle() const {
  return QString::number(servers_.networkServers().size()) +
         L::t(QStringLiteral(" в сети Zanvi · "), QStringLiteral(" on the Zanvi network · ")) +
         QString::number(ServersState::demoServers().size()) +
         L::t(QStringLiteral(" скоро"), QStringLiteral(" coming soon"));
}

bool ServersPresenter::matches(const VpnServerInfo& server, const QString& search) {
  const QString needle = search.trimmed().toLower();
  return needle.isEmpty() || server.country.toLower().contains(needle) ||
         server.city.toLower().contains(needle) || server.id.contains(needle) ||
         server.cityName().toLower().contains(needle);
}

QVariantList ServersPresenter::tagsFor(const VpnServerInfo& server, bool online,
                                       std::optional<int> latency) {
  QVariantList tags;
  if (online) {
    tags << server_rows::tag(L::t(QStringLiteral("в сети"), QStringLiteral("online")),
                             QStringLiteral("solid"));
  }
  tags << server_rows::tag(server.protocolLabel().toLower(), QStringLiteral("outline"));
  if (server.tier == ServerTier::premium) {
    tags << server_rows::tag(QStringLiteral("premium"), QStringLiteral("red"));
  }
  if (!server.real && server.latency) {
    tags << server_rows::tag(server_rows::msText(*server.latency), QStringLiteral("outline"));
  } else if (latency) {
    tags << server_rows::tag(server_rows::msText(*latency), *latency <= kGoodLatencyMs
                                                                ? QStringLiteral("green")
                                                                : QStringLiteral("outline"));
  }
  return tags;
}

QVariantList ServersPresenter::rows(const std::vector<VpnServerInfo>& servers, bool network) const {
  const QString selectedId = servers_.selected().id;
  QVariantList list;
  for (const VpnServerInfo& server : servers) {
    if (!matches(server, search_)) {
      continue;
    }
    const bool online = server_rows::isOnline(vpn_, server.id);
    list << QVariantMap{
        {QStringLiteral("id"), server.id},
        {QStringLiteral("code"), server.countryCode},
        {QStringLiteral("real"), server.real},
        {QStringLiteral("label"), server.label()},
        {QStringLiteral("audience"), server.audienceLabel()},
        {QStringLiteral("tags"),
         tagsFor(server, online, network ? servers_.latencyOf(server.id) : std::nullopt)},
        {QStringLiteral("selected"), server.id == selectedId},
        {QStringLiteral("online"), online},
        {QStringLiteral("showKey"), network},
    };
  }
  return list;
}

QVariantList ServersPresenter::customRows() const {
  return rows(servers_.customServers(), false);
}

QVariantList ServersPresenter::networkRows() const {
  return rows(servers_.networkServers(), true);
}

QVariantList ServersPresenter::demoRows() const {
  return rows(ServersState::demoServers(), false);
}

bool ServersPresenter::loading() const {
  return servers_.loading();
}

QString ServersPresenter::refreshError() const {
  return servers_.refreshErrorText();
}

void ServersPresenter::opened() {
  [[maybe_unused]] auto task = servers_.probeLatency(auth_, vpn_);
}

void ServersPresenter::refresh() {
  [[maybe_unused]] auto list = servers_.refresh();
  [[maybe_unused]] auto latencies = servers_.probeLatency(auth_, vpn_, true);
}

void ServersPresenter::pullRefresh() {
  [[maybe_unused]] auto task = servers_.refresh();
}

void ServersPresenter::select(const QString& id) {
  fx_.select();
  if (const std::optional<VpnServerInfo> server = servers_.byId(id)) {
    servers_.select(*server);
  }
}

}  // namespace zanvi
