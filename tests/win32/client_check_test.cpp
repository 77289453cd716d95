// The service's caller check: the image path of the process at the other end
// against the host program beside the service, compared as Windows compares
// paths.

#include <windows.h>

#include <filesystem>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "os/child_process.h"
#include "service/client_check.h"
#include "win32/win_test_support.h"

namespace zanvi::service {
namespace {

TEST(ClientCheck, TheHostPathMatchesInAnyLetterCaseOfAnyScript) {
  namespace fs = std::filesystem;
  test::TempFolder temp;
  // UTF-8 joined by hand: a narrow std::filesystem::path would read the
  // names in the ANSI code page.
  const auto inTemp = [&](const std::string& name) {
    return test::utf8(temp.path()) + "\\" + name;
  };
  const std::string folder = "Zanvi Äpfel Данные";
  const std::string host = inTemp(folder + "\\zanvivpn.exe");
  fs::create_directory(fs::path(os::win32::widen(inTemp(folder))));
  fs::copy_file(fs::path(os::win32::widen(test::besideTest(ZANVI_TEST_HELPER_PROGRAM))),
                fs::path(os::win32::widen(host)));
  auto spawned = os::ChildProcess::spawn({host, {"stay"}, test::utf8(temp.path()), temp / "log"});
  ASSERT_TRUE(std::holds_alternative<os::ChildProcess>(spawned));
  auto& client = std::get<os::ChildProcess>(spawned);

  struct Case {
    const char* name;
    std::string expected;  // the host program beside the service
    bool trusted;
  };
  const Case cases[] = {
      {"the same path", host, true},
      {"ASCII letters in other case", inTemp("ZANVI Äpfel Данные\\ZANVIVPN.EXE"), true},
      {"every letter in other case", inTemp("zanvi äPFEL дАННЫЕ\\zanvivpn.exe"), true},
      {"another folder", inTemp("Zanvi Äpfel Данныя\\zanvivpn.exe"), false},
      {"another program", inTemp(folder + "\\zanvivpn2.exe"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isTrustedClient(client.pid(), c.expected), c.trusted) << c.name;
  }
  client.stop();
}

}  // namespace
}  // namespace zanvi::service
