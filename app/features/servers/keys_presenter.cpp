/*
 * Passes the user's actions on keys to ServersState and turns the outcomes into signals and a
 * status text. Text to import goes through importText to runImport, whose result importStatus
 * words for the status line; renames and removals run under guarded, so their failures end in the
 * same line. The callers drop the returned tasks, so both coroutines have to check that the
 * presenter still exists before they touch it after a co_await.
 */
#include "app/features/servers/keys_presenter.h"

#include <QPointer>

#include <algorithm>
#include <climits>

#include "app/core/api/api_errors.h"
#include "app/core/diagnostics.h"
#include "app/core/fx/app_fx.h"
#include "app/core/l10n/l.h"
#include "app/features/servers/server_list_model.h"
#include "app/features/servers/servers_state.h"
#include "app/features/shell/nav_state.h"

namespace zanvi {

// The list model gets this presenter as its QObject parent and is destroyed with it, so the raw
// _rows pointer needs no delete.
KeysPresenter::KeysPresenter(Deps deps, Ports ports, QObject* parent)
    : QObject(parent),
      _servers(deps.servers),
      _fx(deps.fx),
      _nav(deps.nav),
      _ports(std::move(ports)),
      _rows(new ServerListModel(deps.servers, deps.vpn, ServerListModel::Section::custom, this)) {
  // The store's list may hold keys that no longer parse, so the count follows the catalogue,
  // not the rows.
  for (auto signal : {&ServersState::customReset, &ServersState::changed}) {
    QObject::connect(&_servers, signal, this, &KeysPresenter::followCount);
  }
  QObject::connect(&_servers, &ServersState::probingCustomChanged, this,
                   &KeysPresenter::checkingChanged);
  _count = _servers.customKeys().size();
}

void KeysPresenter::followCount() {
  // The cached count filters the two signals: a change that leaves the number of keys equal emits
  // nothing, and bindings on countChanged are not evaluated again.
  if (_servers.customKeys().size() != _count) {
    _count = _servers.customKeys().size();
    emit countChanged();
  }
}

QString KeysPresenter::subtitle() const {
  if (_servers.customKeys().empty()) {
    return L::t(QStringLiteral("свои серверы · без аккаунта"),
                QStringLiteral("your own servers · no account needed"));
  }
  return L::t(QStringLiteral("своих ключей: "), QStringLiteral("your keys: ")) +
         QString::number(_servers.customKeys().size());
}

bool KeysPresenter::hasKeys() const {
  return !_servers.customServers().empty();
}

bool KeysPresenter::checking() const {
  return _servers.probingCustom();
}

void KeysPresenter::check() {
  [[maybe_unused]] auto task = _servers.probeCustom();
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
  // A partial success still counts as success: three keys added and two refused gives "Keys added:
  // 3 · " and the first refusal, with the error flag false.
  if (!result.errors.isEmpty()) {
    text += QStringLiteral(" · ") + result.errors.constFirst();
  }
  return {text, false};
}

QCoro::Task<void> KeysPresenter::guarded(QCoro::Task<void> change) {
  // Taken before the await because the presenter may be destroyed while the change runs. The
  // pointer then reads null, and the failure goes to the diagnostics alone.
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
  _status = text;
  _statusError = error;
  emit statusChanged();
}

void KeysPresenter::importText(const QString& text) {
  const QString trimmed = text.trimmed();
  // A request made while an import runs is dropped, not queued. QCoro tasks start at the call, so
  // runImport has set _busy before importText returns.
  if (trimmed.isEmpty() || _busy) {
    return;
  }
  [[maybe_unused]] auto task = runImport(trimmed);
}

// The text is taken by value: a reference would dangle once the coroutine suspends and
// importText's local string is gone.
QCoro::Task<void> KeysPresenter::runImport(QString text) {
  QPointer<KeysPresenter> self(this);
  _busy = true;
  emit busyChanged();
  setStatus(QString(), false);
  ImportResult result;
  try {
    result = co_await _servers.importKeys(std::move(text));
  } catch (const std::exception& e) {
    // The keys could not be stored: nothing was added.
    result.errors.push_back(failureText(e));
    diagnostic(QStringLiteral("import failed: ") + failureText(e));
  }
  if (!self) {
    co_return;  // the screen is gone
  }
  _busy = false;
  emit busyChanged();
  const auto [status, error] = importStatus(result);
  if (error) {
    _fx.error();
  } else {
    // Only a success asks the field to empty itself; after an error the text stays there to be
    // corrected.
    emit fieldCleared();
    _fx.select();
  }
  setStatus(status, error);
}

QString KeysPresenter::groupedNumber(qsizetype number) {
  QString digits = QString::number(number);
  // Goes from right to left, so an insertion does not shift the positions still to come: 2097152
  // has seven digits and gets spaces at 4 and then at 1. Stopping at 0 keeps 100 from starting
  // with a space. A minus sign would count as a digit, so the number must not be negative.
  for (qsizetype at = digits.size() - 3; at > 0; at -= 3) {
    digits.insert(at, QChar(0x00a0));  // a no-break space keeps the number on one line
  }
  return digits;
}

QString KeysPresenter::tooLongText(qsizetype length) {
  const QString count = groupedNumber(length);
  const QString limit = groupedNumber(kFieldLimit);
  return L::t(QStringLiteral("Текст слишком длинный (символов: %1), поле принимает до %2. "
                             "Вставьте меньше ссылок за раз или ссылку-подписку.")
                  .arg(count, limit),
              QStringLiteral("The text is too long (%1 characters): the field takes up to %2. "
                             "Paste fewer links at a time, or a subscription link.")
                  .arg(count, limit));
}

void KeysPresenter::fieldOverflowed(int length) {
  _fx.error();
  setStatus(tooLongText(length), true);
}

QString KeysPresenter::pasteFor(int room, bool selection) {
  const auto& port = selection ? _ports.selectionText : _ports.clipboardText;
  QString text = port ? port() : QString();
  if (text.size() > room) {
    // kFieldLimit - room is what the field keeps, so the message names the full length: with room
    // for 20000, a paste of 25000 is reported as 55000. The cap at INT_MAX keeps the conversion to
    // int in range.
    fieldOverflowed(int(std::min<qsizetype>(text.size() + (kFieldLimit - room), INT_MAX)));
    return {};
  }
  return text;
}

void KeysPresenter::paste() {
  const QString text = _ports.clipboardText ? _ports.clipboardText().trimmed() : QString();
  if (text.isEmpty()) {
    setStatus(L::t(QStringLiteral("В буфере обмена пусто"), QStringLiteral("Clipboard is empty")),
              true);
    return;
  }
  if (text.size() > kFieldLimit) {
    fieldOverflowed(int(std::min<qsizetype>(text.size(), INT_MAX)));
    return;
  }
  // The field is filled before the import starts, since a successful import ends in fieldCleared;
  // the other way round, the text could reappear after the clearing.
  emit fieldFilled(text);
  importText(text);
}

void KeysPresenter::select(const QString& id) {
  _fx.select();
  // An id the catalogue does not know leaves the selection as it was.
  if (const std::optional<VpnServerInfo> server = _servers.byId(id)) {
    _servers.select(*server);
  }
}

void KeysPresenter::rename(const QString& id, const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) {
    return;
  }
  [[maybe_unused]] auto task = guarded(_servers.renameCustom(id, trimmed));
}

void KeysPresenter::remove(const QString& id) {
  [[maybe_unused]] auto task = guarded(_servers.removeCustom(id));
}

QString KeysPresenter::removeQuestion(const QString& id) const {
  const std::optional<VpnServerInfo> server = _servers.byId(id);
  return server ? server->cityName() + QStringLiteral(" · ") + server->customHost() : QString();
}

void KeysPresenter::goHome() {
  _nav.go(NavState::Tab::Home);
}

}  // namespace zanvi
