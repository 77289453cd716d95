/*
 * Keeps codes and sentences as views over string literals, so they cost no allocation and stay
 * valid for the whole run. Being inline, each constant is one object however many sources include
 * the header. The service folder text is chosen at compile time, so a build holds just its own
 * platform's wording.
 */
#pragma once

// Codes and texts the host sends to the app; the app shows them unchanged.

#include <string_view>

namespace zanvi::host::texts {

inline constexpr std::string_view kBadArgs = "bad_args";
// A text, not a code, though its name lacks the Text ending; host_error.cpp pairs the same words
// with badArgs.
inline constexpr std::string_view kConfigMissing = "config missing";
inline constexpr std::string_view kNeedsAdmin = "needs_admin";
inline constexpr std::string_view kNeedsAdminText =
    "Для режима «весь трафик» нужны права администратора.";
inline constexpr std::string_view kConfigWriteFailed = "config_write_failed";
inline constexpr std::string_view kConfigWriteFailedText = "Не удалось записать конфиг ядра.";
inline constexpr std::string_view kCoreStartFailed = "core_start_failed";
inline constexpr std::string_view kServiceUnavailable = "service_unavailable";
inline constexpr std::string_view kServiceNotRunningText =
    "Служба Zanvi VPN не запущена. Перезагрузите компьютер или переустановите Zanvi VPN.";
inline constexpr std::string_view kServiceNotAnsweringText =
    "Служба Zanvi VPN не отвечает. Перезагрузите компьютер или переустановите Zanvi VPN.";
inline constexpr std::string_view kTunStartFailed = "tun_start_failed";
// Ends in a colon and a space, so the detail follows directly; copy it into a std::string before
// joining.
inline constexpr std::string_view kTunStartFailedPrefix =
    "Не удалось включить режим «весь трафик»: ";
inline constexpr std::string_view kHelperFailed = "helper_failed";
// The service program refused to install from the folder it lies in (its exit code 2).
#ifdef _WIN32
inline constexpr std::string_view kServiceOutsideInstallFolderText =
    "Служба ставится только вместе с Zanvi VPN из Program Files — установите приложение "
    "установщиком ZanviVPN-Setup.exe.";
#else
// Adjacent literals are joined without a separator, hence the space before each closing quote.
inline constexpr std::string_view kServiceOutsideInstallFolderText =
    "Служба ставится только вместе с Zanvi VPN из /opt/zanvivpn (или другой папки root в /opt "
    "или /usr) — установите приложение пакетом zanvivpn.";
#endif
// Also a whole sentence despite its name.
inline constexpr std::string_view kServiceStoppedAnswering =
    "Служба Zanvi VPN перестала отвечать — режим «весь трафик» отключён.";

}  // namespace zanvi::host::texts
