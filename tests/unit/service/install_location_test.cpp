/*
 * Checks which program paths count as installed by root, using a real system program, a copy in a
 * temporary folder and a link placed under /opt.
 */
#include "service/linux/install_location.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

namespace zanvi::service {
namespace {

namespace fs = std::filesystem;

TEST(InstallLocation, OnlyRootOwnedFilesUnderOptOrUsrQualify) {
  std::string pattern = (fs::temp_directory_path() / "zanvi-install-XXXXXX").string();
  const fs::path temp = ::mkdtemp(pattern.data());
  const fs::path program = temp / "zanvivpn-service";
  fs::copy_file("/bin/true", program);

  // Made canonical first, since /usr/bin/env may itself be a link.
  EXPECT_TRUE(isUnderRootOwnedPrefix(fs::canonical("/usr/bin/env").string()));
  EXPECT_FALSE(isUnderRootOwnedPrefix(program.string())) << "a temp folder is writable by all";
  EXPECT_FALSE(isUnderRootOwnedPrefix((temp / "missing").string()));
  EXPECT_FALSE(isUnderRootOwnedPrefix("/usr")) << "the prefix itself is no program";

  // A path that only looks like /opt through a link resolves to where it really is.
  const fs::path link = "/opt/zanvi-test-link-" + std::to_string(::getpid());
  // Writing to /opt usually needs root. Without that right the error is kept here and the link
  // check is left out.
  std::error_code error;
  fs::create_directories("/opt", error);
  fs::create_directory_symlink(temp, link, error);
  if (!error) {
    EXPECT_FALSE(isUnderRootOwnedPrefix((link / "zanvivpn-service").string()));
    // Removes the link alone; the folder it points to goes below.
    fs::remove(link);
  }
  fs::remove_all(temp);
}

}  // namespace
}  // namespace zanvi::service
