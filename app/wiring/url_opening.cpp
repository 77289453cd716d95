#include "app/wiring/url_opening.h"

#include <QDesktopServices>

#include "app/core/diagnostics.h"
#include "app/core/url_opener.h"

namespace zanvi {

void openOwnUrl(const QUrl& url) {
  if (const auto& opener = urlOpenerOverride()) {
    opener(url);
    return;
  }
  QDesktopServices::openUrl(url);
}

bool openExternally(const QUrl& url) {
  if (!safeOutsideUrl(url)) {
    // The scheme only: the rest can carry a one-time code.
    diagnostic(QStringLiteral("refused to open a \"") + url.scheme() +
               QStringLiteral("\" address from the backend"));
    return false;
  }
  openOwnUrl(url);
  return true;
}

}  // namespace zanvi
