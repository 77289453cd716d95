// The app's secure store in a process of its own, with the production options (the user's
// folder, the Secret Service), for the system bench:
//   secure_store_driver seed     save a session and one own key as the app does after sign-in
//   secure_store_driver refresh  save new tokens, as a token refresh does
//   secure_store_driver show     print what the app would read back, one "name=value" a line
// Exit code 0, or 3 when a write was refused (with the reason on standard error).

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <cstdio>
#include <stdexcept>

#include "app/core/storage/custom_keys_store.h"
#include "app/core/storage/secure_store.h"
#include "app/core/storage/token_storage.h"

namespace {

using namespace zanvi;

void print(const char* name, const std::optional<QString>& value) {
  std::printf("%s=%s\n", name, value ? qPrintable(*value) : "<none>");
}

int refused(const std::exception& error) {
  std::fprintf(stderr, "secure_store_driver: write refused: %s\n", error.what());
  return 3;
}

int usage() {
  std::fputs("usage: secure_store_driver seed|refresh|show\n", stderr);
  return 1;
}

QCoro::Task<int> run(QString command) {
  SecureStore store;
  TokenStorage tokens(store);
  CustomKeysStore keys(store);
  // Values are made before any suspension: GCC 12 cannot keep QStringLiteral's array in a
  // coroutine frame.
  const QString access1 = QStringLiteral("access-1");
  const QString refresh1 = QStringLiteral("refresh-1");
  const QString access2 = QStringLiteral("access-2");
  const QString refresh2 = QStringLiteral("refresh-2");
  const std::optional<QString> email = QStringLiteral("user@example.org");
  const std::vector<CustomKey> ownKeys{
      CustomKey{QStringLiteral("key-0a1b"), QStringLiteral("Home"),
                QStringLiteral("vless://id@example.org:443?type=tcp#Home"),
                QDateTime::fromSecsSinceEpoch(1767225600)}};
  const bool seed = command == QLatin1String("seed");
  const bool refresh = command == QLatin1String("refresh");
  const bool show = command == QLatin1String("show");
  try {
    if (seed) {
      co_await tokens.saveTokens(access1, email, refresh1);
      co_await keys.write(ownKeys);
      co_return 0;
    }
    if (refresh) {
      co_await tokens.saveTokens(access2, std::nullopt, refresh2);
      co_return 0;
    }
  } catch (const std::exception& error) {
    co_return refused(error);
  }
  if (show) {
    const auto access = co_await tokens.readAccessToken();
    const auto refreshToken = co_await tokens.readRefreshToken();
    const auto storedEmail = co_await tokens.readEmail();
    const auto storedKeys = co_await keys.read();
    print("access", access);
    print("refresh", refreshToken);
    print("email", storedEmail);
    for (const CustomKey& key : storedKeys) {
      std::printf("key=%s %s\n", qPrintable(key.id), qPrintable(key.link));
    }
    co_return 0;
  }
  co_return usage();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  const int code = QCoro::waitFor(run(command));
  std::fflush(stdout);
  return code;
}
