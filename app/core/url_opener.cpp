#include "app/core/url_opener.h"

namespace zanvi {

std::function<void(const QUrl&)>& urlOpenerOverride() {
  static std::function<void(const QUrl&)> opener;
  return opener;
}

}  // namespace zanvi
