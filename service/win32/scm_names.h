#pragma once

// The service's registration with the service control manager.

namespace zanvi::service {

inline constexpr wchar_t kServiceName[] = L"ZanviVPN";
inline constexpr wchar_t kDisplayName[] = L"Zanvi VPN";
inline constexpr wchar_t kDescription[] =
    L"Режим «весь трафик через VPN» для Zanvi VPN без запроса прав администратора.";

}  // namespace zanvi::service
