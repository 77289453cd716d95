#pragma once

#include <QUrl>

#include <functional>

namespace zanvi {

// Where the account and settings screens send outside addresses (the browser, Telegram, the
// core log's viewer). Empty in the program, so the system's application opens them; tests put
// a recorder here so that nothing outside the test starts.
std::function<void(const QUrl&)>& urlOpenerOverride();

// Whether an address the backend handed out (the payment link, Telegram's sign-in URL) may be
// opened: https with a host and no user part. An answer from outside must never start a
// program, open a file or send the user to a page over plain HTTP.
bool safeOutsideUrl(const QUrl& url);

}  // namespace zanvi
