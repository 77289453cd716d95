#include "service/core_launcher.h"

#include <filesystem>
#include <system_error>
#include <variant>

#include "service/log_tail.h"

namespace zanvi::service {

namespace {

std::string unsignedText(std::int64_t code) {
  return std::to_string(static_cast<std::uint32_t>(code));
}

}  // namespace

LaunchResult launchCore(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& workingFolder, const std::string& logPath,
                        std::chrono::milliseconds startWait, os::ChildProcess& record) {
  const std::string name = fileNameOf(program);
  std::error_code ignored;
  if (!std::filesystem::exists(program, ignored)) {
    return {false, name + " не найден рядом с приложением — переустановите Zanvi VPN."};
  }
  auto spawned = os::ChildProcess::spawn({program, arguments, workingFolder, logPath});
  if (const auto* error = std::get_if<os::SpawnError>(&spawned)) {
    switch (error->stage) {
      case os::SpawnError::Stage::createLog:
        return {false, "Не удалось создать лог " + logPath + " (код " +
                           unsignedText(error->systemCode) + ")."};
      case os::SpawnError::Stage::prepare:
        return {false, "Не удалось подготовить запуск " + name + "."};
      case os::SpawnError::Stage::create:
        break;
    }
    return {false,
            "Не удалось запустить " + name + " (код " + unsignedText(error->systemCode) + ")."};
  }
  record = std::move(std::get<os::ChildProcess>(spawned));
  const auto exitCode = record.waitForExit(startWait);
  if (!exitCode) {
    return {true, {}};
  }
  record.stop();
  std::string text =
      name + " завершился сразу после запуска (код " + unsignedText(*exitCode) + ").";
  if (const std::string tail = readLogTail(logPath); !tail.empty()) {
    text += "\n" + tail;
  }
  return {false, text};
}

LaunchResult CoreLauncher::startCore(std::uint64_t serial) {
  stopCore();
  owner_ = 0;
  std::error_code ignored;
  std::filesystem::create_directories(paths_.logFolder, ignored);
  const LaunchResult result =
      launchCore(paths_.coreProgram,
                 {"run", "--disable-color", "-c", paths_.tunConfig, "-D", paths_.logFolder},
                 paths_.serviceFolder, paths_.coreLog, kStartWait, process_);
  if (result.ok) {
    owner_ = serial;
    generation_ = ++launches_;
  }
  return result;
}

void CoreLauncher::stopCoreIfOwner(std::uint64_t serial) {
  if (serial != 0 && serial == owner_) {
    stopCore();
    owner_ = 0;
  }
}

void CoreLauncher::stopCore() {
  if (process_.running()) {
    process_.stop(std::chrono::milliseconds{5000});
  }
  generation_ = 0;
}

bool CoreLauncher::watchedCoreGone(std::uint64_t generation) {
  return generation != generation_ || !process_.running() ||
         process_.waitForExit(std::chrono::milliseconds{0}).has_value();
}

std::uint32_t CoreLauncher::endedCoreExitCode() {
  if (!process_.running()) {
    return 0;
  }
  return static_cast<std::uint32_t>(process_.waitForExit(std::chrono::milliseconds{0}).value_or(0));
}

}  // namespace zanvi::service
