#include "os/process_info.h"

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "os/child_process.h"
#include "unit/os/temp_folder.h"

namespace zanvi::os {
namespace {

using namespace std::chrono_literals;

TEST(ProcessInfo, ReadsTheResolvedImagePathOfAProcess) {
  test::TempFolder temp;
  // Through a link: the answer is the real file, as the kernel sees it.
  const auto sleeper = temp / "sleeper";
  std::filesystem::copy_file("/bin/sleep", sleeper);
  std::filesystem::create_symlink(sleeper, temp / "alias");
  auto result = ChildProcess::spawn({temp / "alias", {"60"}, "/", temp / "log"});
  ASSERT_TRUE(std::holds_alternative<ChildProcess>(result));
  auto& child = std::get<ChildProcess>(result);
  EXPECT_EQ(processImagePath(child.pid()), std::filesystem::canonical(sleeper).string());

  // A program removed while it runs is no longer the file at its old path.
  std::filesystem::remove(sleeper);
  EXPECT_EQ(processImagePath(child.pid()), std::nullopt);
  child.stop();

  EXPECT_EQ(processImagePath(0), std::nullopt);
  EXPECT_EQ(processImagePath(0x7ffffffe), std::nullopt) << "no such process";
}

TEST(ProcessInfo, CurrentExecutablePathIsTheRunningProgram) {
  const auto self = currentExecutablePath();
  EXPECT_EQ(self, processImagePath(static_cast<std::uint32_t>(::getpid())));
  EXPECT_TRUE(std::filesystem::path(self).is_absolute());
  EXPECT_EQ(std::filesystem::path(self).filename(), "os_tests");
}

}  // namespace
}  // namespace zanvi::os
