/*
 * Builds the failures as plain values: a code for the app's logic and a sentence for its user.
 * Callers wrap them in a Result or take out the text alone. Arguments are spliced into the
 * sentence as they come, so they must already be fit to show.
 */
#include "host/desktop_vless/host_error.h"

namespace zanvi::host {

namespace host_errors {

HostError ConfigMissing() {
  return {HostErrorCode::badArgs, "config missing"};
}

HostError NeedsAdmin() {
  return {HostErrorCode::needsAdmin, "Для режима «весь трафик» нужны права администратора."};
}

HostError ConfigWriteFailed() {
  return {HostErrorCode::configWriteFailed, "Не удалось записать конфиг ядра."};
}

// The argument becomes the whole text, with no port hint, unlike ProxyCoreStartFailed.
HostError ProxyCoreUnusable(std::string why) {
  return {HostErrorCode::coreStartFailed, std::move(why)};
}

// The hint is added whatever the launch failure was, since nothing here tests the port; the line
// break keeps it apart from the starter's own words.
HostError ProxyCoreStartFailed(const std::string& launchFailure, int mixedPort) {
  return {HostErrorCode::coreStartFailed,
          launchFailure + "\nПроверьте, что порт " + std::to_string(mixedPort) + " не занят."};
}

// The detail continues the sentence TunStartFailed begins, so it starts in lower case, and the app
// gets tunStartFailed.
HostError KillSwitchWithoutServer() {
  return TunStartFailed(
      "не удалось узнать адрес сервера, а без него блокировка интернета отрезала бы и его.");
}

// For a service without a process id; ServiceNotAnswering is for one that has a process but fails
// on its pipe.
HostError ServiceNotRunning() {
  return {HostErrorCode::serviceUnavailable,
          "Служба Zanvi VPN не запущена. Перезагрузите компьютер или переустановите Zanvi VPN."};
}

HostError ServiceNotAnswering() {
  return {HostErrorCode::serviceUnavailable,
          "Служба Zanvi VPN не отвечает. Перезагрузите компьютер или переустановите Zanvi VPN."};
}

HostError TunStartFailed(const std::string& detail) {
  return {HostErrorCode::tunStartFailed, "Не удалось включить режим «весь трафик»: " + detail};
}

// Shares the code helperFailed with the other installation failures, so the channel's constant
// text is what tells a declined prompt apart.
HostError InstallCancelled() {
  return {HostErrorCode::helperFailed, std::string(channel::desktop_vless::kInstallCancelled)};
}

HostError ServiceProgramMissing(const std::string& programName) {
  return {HostErrorCode::helperFailed,
          programName + " не найден рядом с приложением — установите Zanvi VPN установщиком."};
}

HostError InstallNotStarted() {
  return {HostErrorCode::helperFailed, "Не удалось запустить установку службы."};
}

HostError InstallTimedOut(std::chrono::milliseconds limit) {
  // Rounded up, so 1500 ms reads as 2 s and a limit below one second does not read as 0.
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(limit).count();
  return {HostErrorCode::helperFailed,
          "Установка службы не завершилась за " + std::to_string(seconds) + " с."};
}

HostError InstallKilled(const std::string& signalName) {
  return {HostErrorCode::helperFailed, "Установка службы прервана сигналом " + signalName + "."};
}

// The service program refused to install from the folder it lies in (its exit code 2).
HostError ServiceOutsideInstallFolder() {
#ifdef _WIN32
  return {HostErrorCode::helperFailed,
          "Служба ставится только вместе с Zanvi VPN из Program Files — установите приложение "
          "установщиком ZanviVPN-Setup.exe."};
#else
  return {HostErrorCode::helperFailed,
          "Служба ставится только вместе с Zanvi VPN из /opt/zanvivpn (или другой папки root в "
          "/opt или /usr) — установите приложение пакетом zanvivpn."};
#endif
}

// Takes the code as text because the caller chooses how to format it.
HostError InstallExited(const std::string& exitCodeText) {
  return {HostErrorCode::helperFailed,
          "Установка службы завершилась с кодом " + exitCodeText + "."};
}

}  // namespace host_errors

std::string ServiceStoppedAnsweringText() {
  return "Служба Zanvi VPN перестала отвечать — режим «весь трафик» отключён.";
}

}  // namespace zanvi::host
