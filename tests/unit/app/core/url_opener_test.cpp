#include "app/core/url_opener.h"

#include <gtest/gtest.h>

namespace zanvi {
namespace {

// What a backend answer may send the user to: https pages only.
TEST(SafeOutsideUrl, AllowsHttpsPagesOnly) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://pay.example.com/invoice/42?sig=x", true},
      {"https://t.me/zanvi_bot?start=code123", true},
      {"HTTPS://pay.example.com/", true},  // the scheme is case-blind
      {"http://pay.example.com/invoice/42", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"tg://resolve?domain=zanvi_bot", false},
      {"ms-settings:network", false},
      {"https:///no-host", false},
      {"https://user:secret@pay.example.com/", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(safeOutsideUrl(QUrl(QString::fromUtf8(c.url))), c.allowed) << c.url;
  }
}

}  // namespace
}  // namespace zanvi
