#include "app/core/api/api_errors.h"

#include "app/core/l10n/l.h"

namespace zanvi {

NetworkFailure NetworkFailure::timedOut(std::chrono::milliseconds limit, QString address) {
  return NetworkFailure(NetworkFailureKind::timedOut,
                        QStringLiteral("no answer within %1 ms").arg(limit.count()),
                        std::move(address));
}

NetworkFailure NetworkFailure::httpStatus(int status, QString address) {
  return NetworkFailure(NetworkFailureKind::httpStatus, QStringLiteral("HTTP %1").arg(status),
                        std::move(address));
}

bool isOfflineFailure(const std::exception& error) {
  const auto* failure = dynamic_cast<const NetworkFailure*>(&error);
  return failure && (failure->kind() == NetworkFailureKind::hostLookup ||
                     failure->kind() == NetworkFailureKind::unreachable);
}

bool isNetworkFailure(const std::exception& error) {
  return dynamic_cast<const NetworkFailure*>(&error) != nullptr;
}

QString noInternetText() {
  // The hyphen in Wi-Fi is a non-breaking one (U+2011), so the name never wraps.
  return L::t(
      QStringLiteral("Нет интернета на телефоне. Включите Wi\u2011Fi или мобильные данные."),
      QStringLiteral("No internet on this phone. Turn on Wi\u2011Fi or mobile data."));
}

QString failureText(const std::exception& error) {
  return QString::fromUtf8(error.what());
}

}  // namespace zanvi
