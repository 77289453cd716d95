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
      service_(std::move(service)),
      links_(std::move(links)),
      ports_(std::move(ports)) {}

ReferralPresenter::~ReferralPresenter() = default;

QString ReferralPresenter::phase() const {
  if (info_) {
    return QStringLiteral("ready");
  }
  return failed_ ? QStringLiteral("failed") : QStringLiteral("loading");
}

std::optional<QString> ReferralPresenter::link() const {
  return info_ ? service_->linkOf(*info_) : std::nullopt;
}

void ReferralPresenter::fetch() {
  if (fetching_ || info_ || failed_) {
    return;
  }
  runDetached(runFetch(), QStringLiteral("referral fetch"));
}

QCoro::Task<void> ReferralPresenter::runFetch() {
  QPointer<ReferralPresenter> self(this);
  fetching_ = true;
  std::optional<ReferralInfo> info;
  try {
    info = co_await service_->fetch();
  } catch (const std::exception& failure) {
    diagnostic(QStringLiteral("referrals failed: ") + failureText(failure));
  }
  if (!self) {
    co_return;
  }
  fetching_ = false;
  info_ = info;
  failed_ = !info;
  emit changed();
}

void ReferralPresenter::copy() {
  if (const auto target = link()) {
    ports_.copyText(*target);
    copied_ = true;
    emit changed();
  }
}

void ReferralPresenter::share() {
  if (const auto target = link()) {
    ports_.openUrl(links_.telegramShare(
        *target,
        L::t("Я пользуюсь Zanvi VPN — быстрый VPN без логов. Регистрируйся по моей ссылке:",
             "I use Zanvi VPN — a fast no-logs VPN. Sign up with my link:")));
  }
}

}  // namespace zanvi
