/*
 * Holds the replaceable opener, empty until someone assigns one, and the https-only test for
 * addresses from outside.
 */
#include "app/core/url_opener.h"

namespace zanvi {

std::function<void(const QUrl&)>& urlOpenerOverride() {
  static std::function<void(const QUrl&)> opener;
  return opener;
}

bool safeOutsideUrl(const QUrl& url) {
  return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() &&
         url.userInfo().isEmpty();
}

}  // namespace zanvi
