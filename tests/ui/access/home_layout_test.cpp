// The home screen at every window size it may get, in each connection state: nothing drawn
// over anything else, nothing outside the window, no text spilling out of its box.

#include <QQuickItem>

#include <vector>

#include "access_ui.h"
#include "app/core/vpn/vpn_service.h"
#include "channel/value.h"

namespace zanvi::uitest {
namespace {

using namespace std::chrono_literals;

struct Size {
  int width;
  int height;
};
// The smallest window the host allows, a small laptop's, the window's first size, a full HD
// screen, and narrow windows (a window manager may ignore the minimum).
constexpr Size kSizes[] = {{880, 620},   {900, 700}, {1280, 720},
                           {1920, 1080}, {700, 620}, {430, 880}};

// The home screen's parts that must stand clear of each other.
const char* const kBlocks[] = {"narrowBrand",  "planTagNarrow", "planTagWide", "heroLabel",
                               "statusWord",   "sessionTimer",  "subline",     "consolePanel",
                               "brandContent", "serverChip",    "metricPanel", "mainButton",
                               "guestHint"};

// An own key with a long name, so that the chip and the sublines have to cut it short.
VpnServerInfo longNamedKey() {
  VpnServerInfo key;
  key.id = QStringLiteral("custom-long");
  key.country = QStringLiteral("203.0.113.7:443");
  key.countryCode = QStringLiteral("VL");
  key.city = QStringLiteral("Домашний сервер в Амстердаме для всей семьи и друзей семьи");
  key.protocol = QStringLiteral("VLESS · REALITY");
  key.link = QStringLiteral(
      "vless://0b0a5c1e-5e5e-4a4a-9c9c-2f2f2f2f2f2f@203.0.113.7:443?security=none#home");
  return key;
}

class HomeLayout : public AccessUi {
 protected:
  QRectF sceneRect(QQuickItem* item) const {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
  }

  static void collectTexts(QQuickItem* item, std::vector<QQuickItem*>& out) {
    if (!item->isVisible() || item->opacity() == 0) {
      return;
    }
    if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty()) {
      out.push_back(item);
    }
    for (QQuickItem* child : item->childItems()) {
      collectTexts(child, out);
    }
  }

  // Every size of the table in the current state.
  void checkAllSizes(const char* state) {
    for (const Size& size : kSizes) {
      resize(size.width, size.height);
      window()->grabWindow();  // lays out what the size changed
      settle();
      checkLayout(QStringLiteral("%1 at %2×%3").arg(state).arg(size.width).arg(size.height));
    }
  }

  void checkLayout(const QString& where) {
    SCOPED_TRACE((where + QStringLiteral(", showing ") + text("statusWord")).toStdString());
    QQuickItem* home = find(QStringLiteral("page0"));
    ASSERT_NE(home, nullptr);
    const QRectF area = sceneRect(home);
    ASSERT_TRUE(QRectF(0, 0, window()->width(), window()->height()).contains(area));

    struct Block {
      const char* name;
      QRectF rect;
    };
    std::vector<Block> blocks;
    for (const char* name : kBlocks) {
      if (QQuickItem* item = find(QString::fromLatin1(name)); item != nullptr) {
        blocks.push_back({name, sceneRect(item)});
      }
    }
    for (const char* name :
         {"statusWord", "subline", "consolePanel", "serverChip", "metricPanel", "mainButton"}) {
      EXPECT_NE(find(QString::fromLatin1(name)), nullptr) << name << " is shown";
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_TRUE(area.contains(blocks[i].rect))
          << blocks[i].name << " leaves the page: " << rectText(blocks[i].rect) << " in "
          << rectText(area);
      for (std::size_t j = i + 1; j < blocks.size(); ++j) {
        // Touching edges are fine; a shared pixel row is not.
        const QRectF common = blocks[i].rect.intersected(blocks[j].rect);
        EXPECT_TRUE(common.width() < 0.5 || common.height() < 0.5)
            << blocks[i].name << " " << rectText(blocks[i].rect) << " overlaps " << blocks[j].name
            << " " << rectText(blocks[j].rect);
      }
    }
    // Texts are cut short or wrapped inside their boxes, never drawn past them.
    std::vector<QQuickItem*> texts;
    collectTexts(home, texts);
    for (QQuickItem* text : texts) {
      const QString shown = text->property("text").toString();
      EXPECT_LE(text->property("paintedWidth").toReal(), text->width() + 1)
          << "\"" << shown.toStdString() << "\" spills out of its box";
      EXPECT_TRUE(area.contains(sceneRect(text)))
          << "\"" << shown.toStdString() << "\" leaves the page: " << rectText(sceneRect(text));
    }
  }

  static std::string rectText(const QRectF& r) {
    return QStringLiteral("(%1,%2 %3×%4)")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .toStdString();
  }
};

TEST_F(HomeLayout, NothingOverlapsAtAnyAllowedSizeInAnyState) {
  // Large traffic figures from the host, for the connected state.
  hostAnswer = [](const channel::MethodCall& call, channel::MethodResult& result) {
    if (call.method != "stats") {
      return false;
    }
    result.success(channel::ValueList{std::int64_t(987654321098), std::int64_t(123456789012)});
    return true;
  };
  boot(QStringLiteral("ru"));  // the longer texts
  ASSERT_NE(find(QStringLiteral("guestHint")), nullptr) << "a guest on a network server";
  checkAllSizes("ready");

  resize(1280, 720);
  click(QStringLiteral("mainButton"));
  click(QStringLiteral("sheetChoice_demo"));
  advance(700ms);
  ASSERT_EQ(root().vpn().state(), VpnConnectionState::connecting);
  checkAllSizes("connecting");
  advance(6000ms);
  click(QStringLiteral("mainButton"));
  advance(2000ms);
  ASSERT_EQ(root().vpn().state(), VpnConnectionState::disconnected);

  const VpnServerInfo key = longNamedKey();
  const ConnectRequest proxyMode{.server = key, .link = key.link, .tunnelPreference = false};
  [[maybe_unused]] auto connected = root().vpn().connect(proxyMode);
  // One traffic reading in, and the table done before the tunnel check can fail it (its
  // retry waits on the test's clock).
  advance(1200ms, 200ms);
  ASSERT_EQ(root().vpn().state(), VpnConnectionState::connected);
  ASSERT_NE(find(QStringLiteral("sessionTimer")), nullptr);
  ASSERT_TRUE(text("metricValue").contains(QStringLiteral("ГБ")))
      << text("metricValue").toStdString();
  checkAllSizes("connected");
  [[maybe_unused]] auto stopped = root().vpn().disconnect();
  advance(3000ms, 200ms);

  connectErrorCode = "core_start_failed";
  connectErrorMessage =
      "Ядро не запустилось: порт 20808 занят другой программой на этом компьютере";
  [[maybe_unused]] auto failed = root().vpn().connect(proxyMode);
  advance(8000ms, 200ms);
  ASSERT_EQ(root().vpn().state(), VpnConnectionState::error);
  checkAllSizes("failed");
}

// Connected through a key with a long name, in Russian, at the smallest size and a wide one:
// the subline is one line, the exit address at its end is shown whole and inside the column,
// and the name before it is what is cut short.
TEST_F(HomeLayout, TheConnectedSublineKeepsTheExitAddressWhole) {
  boot(QStringLiteral("ru"));
  const VpnServerInfo key = longNamedKey();
  const ConnectRequest proxyMode{.server = key, .link = key.link, .tunnelPreference = false};
  [[maybe_unused]] auto connected = root().vpn().connect(proxyMode);
  advance(3000ms, 200ms);
  ASSERT_EQ(root().vpn().state(), VpnConnectionState::connected);
  for (const Size size : {Size{880, 620}, Size{1280, 720}, Size{1920, 1080}}) {
    SCOPED_TRACE(std::to_string(size.width) + "×" + std::to_string(size.height));
    resize(size.width, size.height);
    window()->grabWindow();
    settle();
    QQuickItem* exit = find(QStringLiteral("sublineExit"));
    QQuickItem* lead = find(QStringLiteral("subline"));
    ASSERT_NE(exit, nullptr);
    ASSERT_NE(lead, nullptr);
    EXPECT_EQ(exit->property("text").toString(), QStringLiteral(" · ВЫХОД 198.51.100.4 · NL"));
    EXPECT_FALSE(exit->property("truncated").toBool()) << "the exit address is cut";
    const QRectF column = sceneRect(lead->parentItem());
    const QRectF shown = sceneRect(exit);
    EXPECT_LE(shown.right(), column.right() + 0.5) << rectText(shown) << " in " << rectText(column);
    EXPECT_NEAR(shown.left(), sceneRect(lead).right(), 0.5) << "the address follows the name";
    EXPECT_NEAR(shown.top(), sceneRect(lead).top(), 0.5) << "on the same line";
    EXPECT_EQ(lead->property("lineCount").toInt(), 1);
    EXPECT_TRUE(text("subline").startsWith(QStringLiteral("С ")));
    if (size.width == 880) {
      EXPECT_TRUE(lead->property("truncated").toBool()) << "the long name gives way";
    }
  }
}

}  // namespace
}  // namespace zanvi::uitest
