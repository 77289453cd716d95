#pragma once

#include <QUrl>

namespace zanvi {

// One of the app's own addresses (the operator's pages, the core log), in the system's
// application unless a test records it. A link the system cannot open is not reported.
void openOwnUrl(const QUrl& url);

// An address from the backend: opened as openOwnUrl does when safeOutsideUrl allows it, else
// refused with a diagnostic line. False when refused.
bool openExternally(const QUrl& url);

}  // namespace zanvi
