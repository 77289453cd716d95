#pragma once

#include <QCoroTask>
#include <QString>

#include "app/core/api/backend_client.h"
#include "app/core/api/backend_types.h"

namespace zanvi {

// The user's invitation statistics and code.
class ReferralsService {
 public:
  ReferralsService(BackendClient& backend, QString siteOrigin)
      : _backend(backend), _siteOrigin(std::move(siteOrigin)) {}

  // Throws AuthRequiredException, BackendFailure ("referrals_unavailable" or the server's text),
  // ReplyFormatFailure for a body that is not JSON, NetworkFailure.
  QCoro::Task<ReferralInfo> fetch();
  // The invitation link of `info` on the product site; none without a code.
  std::optional<QString> linkOf(const ReferralInfo& info) const { return info.link(_siteOrigin); }

 private:
  BackendClient& _backend;
  QString _siteOrigin;
};

}  // namespace zanvi
