/*
 * Builds the transport failures that come without a system message, sorts a caught exception by
 * its type and kind, and supplies the texts for showing or logging it.
 */
#include "app/core/api/api_errors.h"

#include "app/core/l10n/l.h"

namespace zanvi {

NetworkFailure NetworkFailure::timedOut(std::chrono::milliseconds limit, QString address) {
  // The limit goes into the text in milliseconds: 5 s reads "no answer within 5000 ms".
  return NetworkFailure(NetworkFailureKind::timedOut,
                        QStringLiteral("no answer within %1 ms").arg(limit.count()),
                        std::move(address));
}

NetworkFailure NetworkFailure::httpStatus(int status, QString address) {
  return NetworkFailure(NetworkFailureKind::httpStatus, QStringLiteral("HTTP %1").arg(status),
                        std::move(address));
}

bool isOfflineFailure(const std::exception& error) {
  // The pointer form of the cast gives null for any other exception type instead of throwing. A
  // refused or timed-out request does not count as offline.
  const auto* failure = dynamic_cast<const NetworkFailure*>(&error);
  return failure && (failure->kind() == NetworkFailureKind::hostLookup ||
                     failure->kind() == NetworkFailureKind::unreachable);
}

bool isNetworkFailure(const std::exception& error) {
  return dynamic_cast<const NetworkFailure*>(&error) != nullptr;
}

QString noInternetText() {
  // A computer's words: a cable or Wi-Fi, not mobile data. The hyphen in Wi-Fi is a
  // non-breaking one (U+2011), so the name never wraps.
  return L::t(QStringLiteral("Нет интернета на этом компьютере. Проверьте сетевой кабель или "
                             "Wi\u2011Fi."),
              QStringLiteral("No internet on this computer. Check the network cable or "
                             "Wi\u2011Fi."));
}

QString failureText(const std::exception& error) {
  // The failure classes store their text as UTF-8, so Cyrillic survives the way back.
  return QString::fromUtf8(error.what());
}

}  // namespace zanvi
