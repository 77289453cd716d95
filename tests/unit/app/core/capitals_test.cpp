#include <gtest/gtest.h>

#include <QString>

#include "app/core/capitals.h"

namespace zanvi {
namespace {

// What the caps lines show: our own words in capitals, a path from outside as it was written.
TEST(Capitals, KeepsPathsAsWrittenAndCapitalisesTheRest) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"неизвестная ошибка", "НЕИЗВЕСТНАЯ ОШИБКА"},
      {"/tmp/Build.x1/zanvivpn-core не найден рядом с приложением — переустановите пакет "
       "zanvivpn.",
       "/tmp/Build.x1/zanvivpn-core НЕ НАЙДЕН РЯДОМ С ПРИЛОЖЕНИЕМ — ПЕРЕУСТАНОВИТЕ ПАКЕТ "
       "ZANVIVPN."},
      // A folder with spaces, a Windows path, a link.
      {"C:\\Program Files\\Zanvi VPN\\zanvivpn-core.exe is missing",
       "C:\\Program Files\\Zanvi VPN\\zanvivpn-core.exe IS MISSING"},
      {"cannot open /home/Иван Петров/.config/log (code 13)",
       "CANNOT OPEN /home/Иван Петров/.config/log (CODE 13)"},
      {"see https://example.com/Help now", "SEE https://example.com/Help NOW"},
      // Each line on its own: the log's line keeps its path, the other line is capitalised.
      {"core exited\nopen /etc/Sing/x.json: no such file",
       "CORE EXITED\nOPEN /etc/Sing/x.json: NO SUCH FILE"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(capitalsKeepingPaths(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown))
        << c.text;
  }
}

}  // namespace
}  // namespace zanvi
