#pragma once

#include <QUrl>

#include <functional>

namespace zanvi {

// Where the account and settings screens send outside addresses (the browser, Telegram, the
// core log's viewer). Empty in the program, so the system's application opens them; tests put
// a recorder here so that nothing outside the test starts.
std::function<void(const QUrl&)>& urlOpenerOverride();

}  // namespace zanvi
