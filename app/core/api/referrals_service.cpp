/*
 * Fetches the signed-in user's referral figures through BackendClient and converts them to
 * ReferralInfo, translating decoding errors into ReplyFormatFailure.
 */
#include "app/core/api/referrals_service.h"

#include "app/core/api/api_errors.h"
#include "app/core/api/qt_text.h"
#include "app/core/api/wire_replies.h"

namespace zanvi {

QCoro::Task<ReferralInfo> ReferralsService::fetch() {
  const HttpResponse response = co_await _backend.sendSignedIn(
      _backend.request("GET", QString("/referrals/me"), _backend.timeouts().referrals));
  try {
    // Decoding comes before the status check, so a refusal with a non-JSON body raises
    // ReplyFormatFailure, not BackendFailure.
    const wire::Json value = wire::decodeAny(bytesView(response.body));
    if (response.status != 200) {
      // A refusal that is valid JSON but not an object, such as a list, has no error text and
      // falls back to the fixed code.
      const auto object = value.is_object() ? std::optional<wire::Json>(value) : std::nullopt;
      throw BackendFailure(
          toQString(wire::errorText(object)).value_or(QString("referrals_unavailable")));
    }
    const wire::ReferralReply reply = wire::readReferrals(value);
    co_return ReferralInfo{toQString(reply.code), reply.totalInvited, reply.totalRewarded,
                           reply.daysEarned};
  } catch (const wire::WireError& error) {
    throw ReplyFormatFailure(error.what());
  }
}

}  // namespace zanvi
