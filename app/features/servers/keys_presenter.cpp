#include "app/features/servers/keys_presenter.h"

#include <QPointer>
#include <QVariantMap>

#include "app/core/api/api_errors.h"
#include "app/core/diagnostics.h"
#include "app/core/fx/app_fx.h"
#include "app/core/l10n/l.h"
#include "app/core/vpn/vpn_service.h"
#include "app/features/servers/server_rows.h"
#include "app/features/servers/servers_state.h"
#include "app/features/shell/nav_state.h"

namespace zanvi {

KeysPresenter::KeysPresenter(Deps deps, Ports ports, QObject* parent)
    : QObject(parent),
      servers_(deps.servers),
      vpn_(deps.vpn),
      fx_(deps.fx),
      nav_(deps.nav),
      ports_(std::move(ports)) {
  QObject::connect(&servers_, &ServersState::changed, this, &KeysPresenter::changed);
  QObject::connect(&vpn_, &VpnService::changed, this, &KeysPresenter::changed);
}

QString KeysPresenter::subtitle() const {
  if (servers_.customKeys().empty()) {
    return L::t(QStringLiteral("свои серверы · без аккаунта"),
                QStringLiteral("your own servers · no account needed"));
  }
  return L::t(QStringLiteral("своих ключей: "), QStringLiteral("your keys: ")) +
         QString::number(servers_.customKeys().size());
}

bool KeysPresenter::hasKeys() const {
  return !servers_.customServers().empty();
}

bool KeysPresenter::checking() const {
  return servers_.probingCustom();
}

QVariantList KeysPresenter::rows() const {
  const QString selectedId = servers_.selected().id;
  QVariantList list;
  for (const VpnServerInfo& server : servers_.customServers()) {
    const bool online = server_rows::isOnline(vpn_, server.id);
    QVariantList tags;
    if (online) {
      tags << server_rows::tag(L::t(QStringLiteral("в сети"), QStringLiteral("online")),
                               QStringLiteral("solid"));
    }
    tags << server_rows::tag(server.protocol.value_or(QStringLiteral("key")),
                             QStringLiteral("outline"));
    const auto probed = servers_.customLatency().constFind(server.id);
    const bool noAnswer = probed != servers_.customLatency().cend() && !probed->has_value();
    if (probed != servers_.customLatency().cend()) {
      tags << (probed->has_value()
                   ? server_rows::tag(server_rows::msText(**probed), QStringLiteral("green"))
                   : server_rows::tag(
                         L::t(QStringLiteral("не отвечает"), QStringLiteral("no answer")),
                         QStringLiteral("red")));
    }
    list << QVariantMap{
        {QStringLiteral("id"), server.id},
        {QStringLiteral("code"), server.countryCode},
        {QStringLiteral("name"), server.cityName()},
        {QStringLiteral("host"), server.customHost()},
        {QStringLiteral("tags"), tags},
        {QStringLiteral("noAnswer"), noAnswer},
        {QStringLiteral("warnings"), servers_.customWarnings().value(server.id)},
        {QStringLiteral("selected"), server.id == selectedId},
        {QStringLiteral("online"), online},
    };
  }
  return list;
}

void KeysPresenter::check() {
  [[maybe_unused]] auto task = servers_.probeCustom();
}

std::pair<QString, bool> KeysPresenter::importStatus(const ImportResult& result) {
  if (result.added < 1) {
    return {result.errors.isEmpty()
                ? L::t(QStringLiteral("Ключей в тексте не найдено. Поддерживаются vless://, "
                                      "vmess://, trojan://, ss:// и ссылки-подписки."),
                       QStringLiteral("No keys found. Supported: vless://, vmess://, trojan://, "
                                      "ss:// and subscription links."))
                : result.errors.constFirst(),
            true};
  }
  QString text = L::t(QStringLiteral("Добавлено ключей: "), QStringLiteral("Keys added: ")) +
                 QString::number(result.added);
  if (!result.errors.isEmpty()) {
    text += QStringLiteral(" · ") + result.errors.constFirst();
  }
  return {text, false};
}

QCoro::Task<void> KeysPresenter::guarded(QCoro::Task<void> change) {
  QPointer<KeysPresenter> self(this);
  QString failure;
  try {
    co_await std::move(change);
    co_return;
  } catch (const std::exception& e) {
    failure = failureText(e);
  }
  diagnostic(QStringLiteral("key change failed: ") + failure);
  if (self) {
    setStatus(failure, true);
  }
}

void KeysPresenter::setStatus(const QString& text, bool error) {
  status_ = text;
  statusError_ = error;
  emit changed();
}

void KeysPresenter::importText(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || busy_) {
    return;
  }
  [[maybe_unused]] auto task = runImport(trimmed);
}

QCoro::Task<void> KeysPresenter::runImport(QString text) {
  QPointer<KeysPresenter> self(this);
  busy_ = true;
  status_.clear();
  emit changed();
  ImportResult result;
  try {
    result = co_await servers_.importKeys(std::move(text));
  } catch (const std::exception& e) {
    // The keys could not be stored: nothing was added.
    result.errors.push_back(failureText(e));
    diagnostic(QStringLiteral("import failed: ") + failureText(e));
  }
  if (!self) {
    co_return;  // the screen is gone
  }
  busy_ = false;
  const auto [status, error] = importStatus(result);
  if (error) {
    fx_.error();
  } else {
    emit fieldCleared();
    fx_.select();
  }
  setStatus(status, error);
}

void KeysPresenter::paste() {
  const QString text = ports_.clipboardText ? ports_.clipboardText().trimmed() : QString();
  if (text.isEmpty()) {
    setStatus(L::t(QStringLiteral("В буфере обмена пусто"), QStringLiteral("Clipboard is empty")),
              true);
    return;
  }
  emit fieldFilled(text);
  importText(text);
}

void KeysPresenter::select(const QString& id) {
  fx_.select();
  if (const std::optional<VpnServerInfo> server = servers_.byId(id)) {
    servers_.select(*server);
  }
}

void KeysPresenter::rename(const QString& id, const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) {
    return;
  }
  [[maybe_unused]] auto task = guarded(servers_.renameCustom(id, trimmed));
}

void KeysPresenter::remove(const QString& id) {
  [[maybe_unused]] auto task = guarded(servers_.removeCustom(id));
}

QString KeysPresenter::removeQuestion(const QString& id) const {
  const std::optional<VpnServerInfo> server = servers_.byId(id);
  return server ? server->cityName() + QStringLiteral(" · ") + server->customHost() : QString();
}

void KeysPresenter::goHome() {
  nav_.go(NavState::kHome);
}

}  // namespace zanvi
