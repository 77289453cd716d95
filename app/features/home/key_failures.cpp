/*
 * Turns a caught failure into one line for the user by testing it in a fixed order: exact backend
 * codes, then the kind of transport failure, then the length of the text. The first match wins, so
 * that order decides what is read.
 */
#include "app/features/home/key_failures.h"

#include "app/core/api/api_errors.h"
#include "app/core/l10n/l.h"

namespace zanvi {

namespace {

// The text the codes are compared with: a refused call's own message, else the failure's text.
QString codeOf(const std::exception& failure) {
  // The pointer form of the cast gives null for any other failure type instead of throwing, which
  // leads on to what().
  if (const auto* refused = dynamic_cast<const BackendFailure*>(&failure)) {
    return refused->message();
  }
  return QString::fromUtf8(failure.what());
}

}  // namespace

QString humanizeError(const std::exception& failure) {
  const QString t = codeOf(failure);
  if (t == QLatin1String("paid_plan_required")) {
    return L::t(QStringLiteral("Этот сервер доступен на тарифах Plus и Premium."),
                QStringLiteral("This server is available on Plus and Premium plans."));
  }
  if (t == QLatin1String("server_not_found") || t == QLatin1String("server_inactive")) {
    return L::t(QStringLiteral("Сервер сейчас недоступен. Попробуйте другой."),
                QStringLiteral("This server is unavailable right now. Try another one."));
  }
  if (t == QLatin1String("user_blocked")) {
    return L::t(QStringLiteral("Аккаунт заблокирован. Напишите в поддержку."),
                QStringLiteral("Account is blocked. Contact support."));
  }
  if (isOfflineFailure(failure)) {
    return noInternetText();
  }
  if (isNetworkFailure(failure)) {
    return L::t(QStringLiteral("Нет связи с сервером Zanvi VPN. Проверьте интернет."),
                QStringLiteral("No connection to the Zanvi VPN server. Check your internet."));
  }
  // A code not matched above also ends here and is shown as sent when short: 120 UTF-16 units
  // still pass, 121 give the generic line.
  if (t.size() <= 120) {
    return t;
  }
  return L::t(QStringLiteral("Не удалось получить ключ, попробуйте ещё раз."),
              QStringLiteral("Could not get a key, try again."));
}

}  // namespace zanvi
