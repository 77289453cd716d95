#include "app/core/api/api_errors.h"

#include "app/core/l10n/l.h"

namespace zanvi {

bool isOfflineText(std::string_view text) {
  for (const char* marker :
       {"Failed host lookup", "Network is unreachable", "No address associated"}) {
    if (text.find(marker) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

bool isOfflineFailure(const std::exception& error) {
  return isOfflineText(error.what());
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
