/*
 * Loads the user's referral data once and exposes it as a phase and a link that can be copied or
 * shared. fetch() starts runFetch() detached; that coroutine stores either the info or a failure
 * and emits changed(). phase() and link() derive their answers from those stored members, so
 * copy() and share() do nothing until a link exists.
 */
#include "app/features/settings/referral_presenter.h"

#include <QPointer>

#include <exception>

#include "app/core/api/api_errors.h"
#include "app/core/api/referrals_service.h"
#include "app/core/detached_task.h"
#include "app/core/diagnostics.h"
#include "app/core/l10n/l.h"

namespace zanvi {

ReferralPresenter::ReferralPresenter(std::unique_ptr<ReferralsService> service, SiteLinks links,
                                     Ports ports, QObject* parent)
    : QObject(parent),
      _service(std::move(service)),
      _links(std::move(links)),
      _ports(std::move(ports)) {}

ReferralPresenter::~ReferralPresenter() = default;

ReferralPresenter::Phase ReferralPresenter::phase() const {
  if (_info) {
    return Phase::Ready;
  }
  return _failed ? Phase::Failed : Phase::Loading;
}

std::optional<QString> ReferralPresenter::link() const {
  return _info ? _service->linkOf(*_info) : std::nullopt;
}

void ReferralPresenter::fetch() {
  // A failure blocks later calls as well as a success does, so one presenter makes a single
  // request in its lifetime.
  if (_fetching || _info || _failed) {
    return;
  }
  runDetached(runFetch(), QStringLiteral("referral fetch"));
}

QCoro::Task<void> ReferralPresenter::runFetch() {
  // The presenter may be destroyed during the await, so no member is touched afterwards until
  // `self` is checked.
  QPointer<ReferralPresenter> self(this);
  _fetching = true;
  std::optional<ReferralInfo> info;
  try {
    info = co_await _service->fetch();
  } catch (const std::exception& failure) {
    diagnostic(QStringLiteral("referrals failed: ") + failureText(failure));
  }
  if (!self) {
    co_return;
  }
  _fetching = false;
  _info = info;
  _failed = !info;
  emit changed();
}

void ReferralPresenter::copy() {
  if (const auto target = link()) {
    _ports.copyText(*target);
    _copied = true;
    emit changed();
  }
}

void ReferralPresenter::share() {
  if (const auto target = link()) {
    _ports.openUrl(_links.telegramShare(
        *target,
        L::t("Я пользуюсь Zanvi VPN — быстрый VPN без логов. Регистрируйся по моей ссылке:",
             "I use Zanvi VPN — a fast no-logs VPN. Sign up with my link:")));
  }
}

}  // namespace zanvi
