/*
 * Starts a child program and watches it briefly, so that a child that dies at once becomes a
 * failure text for the app. A launch checks the program file, spawns, hands the process to the
 * caller's record and waits on it there. A failed launch answers with a Russian sentence, followed
 * by the log's cleaned tail if the child had already started.
 */
#include "core_launch/child_launch.h"

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <variant>

#include "core_launch/log_tail.h"
#include "core_launch/utf8_path.h"

namespace zanvi::core_launch {

std::string ProgramName(const std::string& path) {
  // Both separators count on every platform; a path ending in one gives an empty name.
  auto cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A negative code wraps: -1073741819 prints as 3221225477.
std::string ExitCodeText(int code) {
  return std::to_string(static_cast<std::uint32_t>(code));
}

LaunchOutcome LaunchChild(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& folder, const std::string& logPath,
                          std::chrono::milliseconds startWait, os::ChildProcess& record) {
  const std::string name = ProgramName(program);
  std::error_code ec;
  // With `ec` the check does not throw; a path that cannot be examined counts as missing.
  if (!std::filesystem::exists(Utf8Path(program), ec)) {
    return {false, name + " не найден рядом с приложением — переустановите Zanvi VPN."};
  }

  auto spawned = os::ChildProcess::spawn({program, arguments, folder, logPath});
  if (auto* error = std::get_if<os::SpawnError>(&spawned)) {
    switch (error->stage) {
      case os::SpawnError::Stage::createLog:
        return {false, "Не удалось создать лог " + logPath + " (код " +
                           std::to_string(error->systemCode) + ")."};
      case os::SpawnError::Stage::prepare:
        return {false, "Не удалось подготовить запуск " + name + "."};
      case os::SpawnError::Stage::create:
        return {false, "Не удалось запустить " + name + " (код " +
                           std::to_string(error->systemCode) + ")."};
    }
  }
  // The caller's record must own the child before the wait, because a child that survives is left
  // running there on return.
  record = std::move(std::get<os::ChildProcess>(spawned));

  auto exited = record.waitForExit(startWait);
  // No exit code within `startWait` means the child is still alive, which counts as success.
  if (!exited) {
    return {true, {}};
  }
  StopChild(record);
  std::string failure =
      name + " завершился сразу после запуска (код " + ExitCodeText(*exited) + ").";
  std::string tail = ReadCleanTail(logPath);
  if (!tail.empty()) {
    failure += "\n" + tail;
  }
  return {false, failure};
}

void StopChild(os::ChildProcess& record) {
  if (record.running()) {
    record.stop(std::chrono::milliseconds{5000});
  }
}

}  // namespace zanvi::core_launch
