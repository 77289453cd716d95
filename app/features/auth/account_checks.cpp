/*
 * Checks what the user typed into the registration and reset forms, returning the first problem as
 * translated text or nothing when the input passes.
 */
#include "app/features/auth/account_checks.h"

#include "app/core/l10n/l.h"

namespace zanvi {

namespace {

// Trims only its own copy; the caller's text keeps its spaces.
bool looksLikeEmail(const QString& email) {
  return email.trimmed().contains(QLatin1Char('@'));
}

}  // namespace

std::optional<QString> registrationError(const QString& email, const QString& password,
                                         const QString& repeat) {
  if (!looksLikeEmail(email)) {
    return L::t("Введите корректный email.", "Enter a valid email.");
  }
  if (password.isEmpty()) {
    return L::t("Введите пароль.", "Enter a password.");
  }
  // Four emoji outside the basic plane take 8 UTF-16 units but count as 4 here, so they are
  // refused.
  if (password.toUcs4().size() < 8) {  // characters, not UTF-16 units
    return L::t("Пароль должен быть не короче 8 символов.",
                "Password must be at least 8 characters.");
  }
  if (password != repeat) {
    return L::t("Пароли не совпадают.", "Passwords do not match.");
  }
  return std::nullopt;
}

std::optional<QString> resetEmailError(const QString& email) {
  if (!looksLikeEmail(email)) {
    return L::t("Введите корректный email", "Enter a valid email");
  }
  return std::nullopt;
}

}  // namespace zanvi
