#pragma once

#include <QString>

#include <optional>

namespace zanvi {

// The registration form's local checks, in order: e-mail (trimmed, must hold "@"), password
// present, at least 8 characters, equal to the repeat. The first failure's text, or none.
std::optional<QString> registrationError(const QString& email, const QString& password,
                                         const QString& repeat);

// The reset form's one check: the trimmed e-mail must hold "@".
std::optional<QString> resetEmailError(const QString& email);

}  // namespace zanvi
