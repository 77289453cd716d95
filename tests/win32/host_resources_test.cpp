// The host program's resources, read back from a program that carries them: icon 101 in seven
// sizes, the version resource, and a manifest that runs the program as invoker, per-monitor
// DPI aware, on Windows 10 and later.

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win32/win_test_support.h"

namespace zanvi::os {
namespace {

using namespace std::chrono_literals;

const std::string kProbe = test::besideTest(ZANVI_TEST_HOST_RESOURCES_PROGRAM);

// The program's resources without running it.
class Resources {
 public:
  // Mapped as data, so none of the probe's code runs. On failure module_ is null, which is why a
  // test asks loaded() before it reads anything.
  Resources()
      : module_(::LoadLibraryExW(win32::widen(kProbe).c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~Resources() {
    if (module_ != nullptr) {
      ::FreeLibrary(module_);
    }
  }
  // A copy would free the same module a second time.
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;

  bool loaded() const { return module_ != nullptr; }
  // Returns a copy, which stays valid after the module is freed. Each step runs only if the one
  // before found something, so a missing resource gives an empty string. Nothing is released here,
  // as the locked memory belongs to the module.
  std::string bytes(LPCWSTR name, LPCWSTR type) const {
    HRSRC found = ::FindResourceW(module_, name, type);
    HGLOBAL data = found ? ::LoadResource(module_, found) : nullptr;
    const void* start = data ? ::LockResource(data) : nullptr;
    return start ? std::string(static_cast<const char*>(start), ::SizeofResource(module_, found))
                 : std::string();
  }

 private:
  HMODULE module_;
};

TEST(HostResources, IconHasSevenSizesAndTheManifestAsksForNothingMore) {
  Resources resources;
  ASSERT_TRUE(resources.loaded()) << kProbe;

  // GRPICONDIR: reserved, type 1, then the count of images.
  const std::string group = resources.bytes(MAKEINTRESOURCEW(101), RT_GROUP_ICON);
  // The header is three WORDs, 6 bytes in all, so this check covers the two reads below at offsets
  // 2 and 4.
  ASSERT_GE(group.size(), 6u) << "no icon group 101";
  EXPECT_EQ(*reinterpret_cast<const WORD*>(group.data() + 2), 1);
  EXPECT_EQ(*reinterpret_cast<const WORD*>(group.data() + 4), 7);

  // Resource id 1 is where Windows looks for a program's own manifest.
  const std::string manifest = resources.bytes(MAKEINTRESOURCEW(1), RT_MANIFEST);
  // A plain text search: the quotes, spacing and letter case in the manifest have to match these
  // parts exactly.
  for (const char* part : {R"(level="asInvoker")", R"(uiAccess="false")", ">PerMonitorV2<",
                           R"(Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}")"}) {
    EXPECT_NE(manifest.find(part), std::string::npos) << part << " not in\n" << manifest;
  }
  // Finding asInvoker above does not rule out a second request in the same manifest, so this is
  // checked on its own.
  EXPECT_EQ(manifest.find("requireAdministrator"), std::string::npos);
}

TEST(HostResources, VersionResourceNamesTheProgramAndItsVersion) {
  const std::wstring path = win32::widen(kProbe);
  DWORD ignored = 0;
  // The size is 0 when there is no version resource; the block is then empty and the next check
  // ends the test.
  std::vector<char> block(::GetFileVersionInfoSizeW(path.c_str(), &ignored));
  ASSERT_FALSE(block.empty()) << "no version resource in " << kProbe;
  ASSERT_TRUE(
      ::GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));

  // VerQueryValueW hands out pointers into block and copies nothing, so block must stay alive and
  // unchanged while fixed, and text further down, are in use.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT size = 0;
  ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
  for (const auto& [high, low] :
       {std::pair{fixed->dwFileVersionMS, fixed->dwFileVersionLS},
        std::pair{fixed->dwProductVersionMS, fixed->dwProductVersionLS}}) {
    EXPECT_EQ(high, MAKELONG(2, 0))
        << "0.2 expected, major.minor = " << HIWORD(high) << "." << LOWORD(high);
    EXPECT_EQ(low, MAKELONG(6, 1)) << "1.6 expected";
  }
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  const struct {
    const wchar_t* name;
    const char* value;
  } strings[] = {
      {L"CompanyName", "Zanvi VPN"},         {L"FileDescription", "Zanvi VPN"},
      {L"ProductName", "Zanvi VPN"},         {L"FileVersion", "0.2.1+6"},
      {L"ProductVersion", "0.2.1+6"},        {L"InternalName", "zanvivpn"},
      {L"OriginalFilename", "zanvivpn.exe"},
  };
  for (const auto& entry : strings) {
    wchar_t* text = nullptr;
    UINT length = 0;
    // The table name joins the language 0409, US English, and the code page 04b0, which is 1200 or
    // Unicode. Strings stored under another pair would not be found.
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + entry.name;
    ASSERT_TRUE(
        ::VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&text), &length))
        << win32::narrow(entry.name);
    // The length counts the terminating null, so one is taken off. The test for 0 keeps the
    // unsigned subtraction from wrapping round to a huge length.
    EXPECT_EQ(win32::narrow(std::wstring(text, length > 0 ? length - 1 : 0)), entry.value)
        << win32::narrow(entry.name);
  }
}

TEST(HostResources, ManifestMakesTheProgramPerMonitorDpiAware) {
  // Awareness belongs to a running process, so reading the manifest as data is not enough: the
  // probe has to run and answer through its exit code. A v2 program gives 12, where 12 % 10 is 2
  // and 12 is at least 10; plain per-monitor awareness gives 2 and fails only the second check.
  const test::ProgramRun run = test::runProgram(kProbe, {}, 30s);
  ASSERT_TRUE(run.exitCode.has_value()) << "the program did not run";
  // The probe's code: awareness 0 none, 1 system, 2 per monitor; plus 10 for v2.
  EXPECT_EQ(*run.exitCode % 10, 2u) << "not per-monitor DPI aware: " << *run.exitCode;
  // Wine reads the manifest's awareness but has no separate v2 context to compare with.
  if (!test::runningUnderWine()) {
    EXPECT_GE(*run.exitCode, 10u) << "per-monitor aware, but not v2";
  }
}

}  // namespace
}  // namespace zanvi::os
