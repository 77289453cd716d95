#include "app/core/api/api_errors.h"

namespace zanvi {

bool isOfflineFailure(const std::exception& error) {
  const std::string text = error.what();
  for (const char* marker :
       {"Failed host lookup", "Network is unreachable", "No address associated"}) {
    if (text.find(marker) != std::string::npos) {
      return true;
    }
  }
  return false;
}

QString failureText(const std::exception& error) {
  return QString::fromUtf8(error.what());
}

}  // namespace zanvi
