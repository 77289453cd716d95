#pragma once

// Per-user protection of stored secrets (the secure store's file).
// Windows: DPAPI in the current user's scope (CryptProtectData without UI).
// Linux keeps its key in the Secret Service and seals the file in the app's
// secure store itself, so there is no Linux implementation here.

#ifdef _WIN32

#include <optional>
#include <string>
#include <string_view>

namespace zanvi::os {

// The protected form of `plain`; nullopt when the system refused.
std::optional<std::string> protectForUser(std::string_view plain);
// The plain content of data protected by protectForUser for this user;
// nullopt for anything else (plain text, another user's data, altered bytes),
// so a reader can tell a plain file from a protected one.
std::optional<std::string> unprotectForUser(std::string_view stored);
// True when `stored` carries DPAPI's own header, that is, it is protected content even when
// this user cannot unprotect it now; such a file must be kept, not replaced.
bool looksProtectedForUser(std::string_view stored);

}  // namespace zanvi::os

#endif
