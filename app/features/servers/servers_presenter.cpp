/*
 * Joins the catalogue state to the servers screen. Each section gets its own model and filter, and
 * one search text is passed to the three filters. Changes of the network list arrive through
 * networkChanged and are split into separate property signals, while the screen's actions go back
 * to ServersState as coroutines nobody waits for.
 */
#include "app/features/servers/servers_presenter.h"

#include "app/core/fx/app_fx.h"
#include "app/core/l10n/l.h"
#include "app/features/servers/server_list_model.h"
#include "app/features/servers/server_search_filter.h"
#include "app/features/servers/servers_state.h"

namespace zanvi {
namespace {

// The model and its filter share one owner, so the filter's raw pointer to the model holds as long
// as both live.
ServerSearchFilter* sectionRows(ServersState& servers, VpnService& vpn,
                                ServerListModel::Section section, QObject* owner) {
  auto* model = new ServerListModel(servers, vpn, section, owner);
  return new ServerSearchFilter(model, owner);
}

}  // namespace

// The initializers use _servers and _vpn, so these must stay declared before the filters and the
// remembered values.
ServersPresenter::ServersPresenter(Deps deps, QObject* parent)
    : QObject(parent),
      _servers(deps.servers),
      _vpn(deps.vpn),
      _auth(deps.auth),
      _fx(deps.fx),
      _custom(sectionRows(_servers, _vpn, ServerListModel::Section::custom, this)),
      _network(sectionRows(_servers, _vpn, ServerListModel::Section::network, this)),
      _demo(sectionRows(_servers, _vpn, ServerListModel::Section::demo, this)),
      _subtitle(subtitle()),
      _loading(loading()),
      _refreshError(refreshError()) {
  QObject::connect(&_servers, &ServersState::networkChanged, this,
                   &ServersPresenter::onNetworkChanged);
}

void ServersPresenter::setSearch(const QString& text) {
  // The raw text is compared here and each filter normalises it itself: an added trailing space
  // emits searchChanged but filters nothing again.
  if (text == _search) {
    return;
  }
  _search = text;
  for (ServerSearchFilter* rows : {_custom, _network, _demo}) {
    rows->setSearch(text);
  }
  emit searchChanged();
}

QString ServersPresenter::subtitle() const {
  return QString::number(_servers.networkServers().size()) +
         L::t(QStringLiteral(" в сети Zanvi · "), QStringLiteral(" on the Zanvi network · ")) +
         QString::number(ServersState::demoServers().size()) +
         L::t(QStringLiteral(" скоро"), QStringLiteral(" coming soon"));
}

bool ServersPresenter::loading() const {
  return _servers.loading();
}

QString ServersPresenter::refreshError() const {
  return _servers.refreshErrorText();
}

// networkChanged also comes after each latency probe, so the remembered values exist to be
// compared; the getters read the live state.
void ServersPresenter::onNetworkChanged() {
  // Each property tells only its own change.
  if (QString now = subtitle(); now != _subtitle) {
    _subtitle = std::move(now);
    emit subtitleChanged();
  }
  if (const bool now = loading(); now != _loading) {
    _loading = now;
    emit loadingChanged();
  }
  if (QString now = refreshError(); now != _refreshError) {
    _refreshError = std::move(now);
    emit refreshErrorChanged();
  }
}

void ServersPresenter::opened() {
  // A QCoro task starts at once and runs on when its object is dropped, so nothing has to keep it.
  [[maybe_unused]] auto task = _servers.probeLatency(_auth, _vpn);
}

void ServersPresenter::refresh() {
  [[maybe_unused]] auto list = _servers.refresh();
  // Runs beside the list request without waiting for it; true measures servers again that already
  // have a latency.
  [[maybe_unused]] auto latencies = _servers.probeLatency(_auth, _vpn, true);
}

void ServersPresenter::pullRefresh() {
  [[maybe_unused]] auto task = _servers.refresh();
}

void ServersPresenter::select(const QString& id) {
  _fx.select();
  // An id no longer in the catalogue leaves the selection as it was; the sound has played by then.
  if (const std::optional<VpnServerInfo> server = _servers.byId(id)) {
    _servers.select(*server);
  }
}

}  // namespace zanvi
