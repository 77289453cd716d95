// The install check: a program counts as under Program Files only at its
// final path, so a link that merely looks like it does not count.

#include <windows.h>

#include <shlobj.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "service/win32/program_files.h"
#include "win32/win_test_support.h"

namespace zanvi::service {
namespace {

// Builds real files in and around the Program Files folder and asks isUnderProgramFiles about
// their paths. The root comes from the shell's known-folder lookup, not from a fixed path, and is
// empty when that lookup fails. Temporary folders hold the programs, so the account running the
// tests must be able to write under Program Files. The cases cover plain placement, letter case
// and a directory link that leads out.
std::filesystem::path programFilesFolder() {
  PWSTR known = nullptr;
  std::filesystem::path folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_ProgramFiles, 0, nullptr, &known))) {
    folder = known;
  }
  ::CoTaskMemFree(known);
  return folder;
}

void touch(const std::filesystem::path& file) {
  std::ofstream(file) << "MZ";
}

TEST(ProgramFiles, InsideOutsideAndLookAlikes) {
  const auto root = programFilesFolder();
  ASSERT_FALSE(root.empty());
  test::TempFolder inside(root);
  test::TempFolder outside;
  touch(inside.path() / "zanvivpn-service.exe");
  touch(outside.path() / "zanvivpn-service.exe");
  // A sibling whose name only starts like the folder's.
  const std::filesystem::path sibling = root.wstring() + L" Lookalike";
  std::filesystem::create_directory(sibling);
  touch(sibling / "zanvivpn-service.exe");

  EXPECT_TRUE(isUnderProgramFiles((inside.path() / "zanvivpn-service.exe").wstring()));
  EXPECT_FALSE(isUnderProgramFiles((outside.path() / "zanvivpn-service.exe").wstring()));
  // This path's text begins with the whole root, so a bare prefix comparison would accept it; the
  // match has to end at a folder boundary.
  EXPECT_FALSE(isUnderProgramFiles((sibling / "zanvivpn-service.exe").wstring()));
  // The text of this path qualifies, but no such file was created, so there is no final path to
  // judge.
  EXPECT_FALSE(isUnderProgramFiles((inside.path() / "missing.exe").wstring()));
  EXPECT_FALSE(isUnderProgramFiles(root.wstring()));
  // With an error code, a failed cleanup doesn't throw and turn a passing test into a failing one.
  std::error_code ignored;
  std::filesystem::remove_all(sibling, ignored);
}

TEST(ProgramFiles, CaseOfTheFolderDoesNotMatter) {
  test::TempFolder inside(programFilesFolder());
  touch(inside.path() / "svc.exe");
  std::wstring upper = (inside.path() / "svc.exe").wstring();
  for (auto& c : upper) {
    c = static_cast<wchar_t>(::towupper(c));
  }
  EXPECT_TRUE(isUnderProgramFiles(upper));
}

TEST(ProgramFiles, LinkInsideThatResolvesElsewhereDoesNotCount) {
  test::TempFolder inside(programFilesFolder());
  test::TempFolder outside;
  touch(outside.path() / "zanvivpn-service.exe");
  const auto link = inside.path() / "linked";
  if (!::CreateSymbolicLinkW(
          link.c_str(), outside.path().c_str(),
          SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    GTEST_SKIP() << "this system cannot create a directory symbolic link (error "
                 << ::GetLastError() << ")";
  }
  const auto throughLink = (link / "zanvivpn-service.exe").wstring();
  if (!std::filesystem::exists(throughLink) && test::runningUnderWine()) {
    GTEST_SKIP() << "Wine creates directory symbolic links that it cannot follow";
  }
  // A false answer below proves something only if the file can be reached; otherwise it could mean
  // no more than missing.exe does above.
  ASSERT_TRUE(std::filesystem::exists(throughLink));
  EXPECT_FALSE(isUnderProgramFiles(throughLink));
  ::RemoveDirectoryW(link.c_str());
}

}  // namespace
}  // namespace zanvi::service
