// Text from outside is drawn as typed: a key's name from its link, a console line and a failure
// text that quote markup show their angle brackets, and no image they name is ever fetched.

#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QQuickItem>
#include <QTcpServer>
#include <QUrl>

#include "access_ui.h"
#include "app/core/vpn/console_log.h"
#include "app/core/vpn/vpn_service.h"

namespace zanvi::uitest {
namespace {

using namespace std::chrono_literals;

// Every visible text item of the window whose text holds `part`.
void textsHolding(QQuickItem* item, const QString& part, QList<QQuickItem*>& found) {
  if (item == nullptr || !item->isVisible()) {
    return;
  }
  if (item->inherits("QQuickText") && item->property("text").toString().contains(part)) {
    found << item;
  }
  for (QQuickItem* child : item->childItems()) {
    textsHolding(child, part, found);
  }
}

class OutsideText : public AccessUi {
 protected:
  // The texts that show `markup` now, drawn: each must be plain text and show it whole.
  void expectShownAsTyped(const QString& markup, const char* path) {
    settle();
    window()->grabWindow();
    QList<QQuickItem*> items;
    textsHolding(window()->contentItem(), markup, items);
    EXPECT_FALSE(items.isEmpty()) << path << ": the markup is not shown as typed";
    for (QQuickItem* item : items) {
      EXPECT_EQ(item->property("textFormat").toInt(), 0)  // Text.PlainText
          << path << ": " << item->objectName().toStdString();
    }
  }
};

TEST_F(OutsideText, MarkupFromOutsideIsShownAsTypedAndFetchesNothing) {
  QTcpServer bait;
  ASSERT_TRUE(bait.listen(QHostAddress::LocalHost));
  int fetched = 0;
  QObject::connect(&bait, &QTcpServer::newConnection, [&] { ++fetched; });
  const QString markup =
      QStringLiteral("<img src=\"http://127.0.0.1:%1/x.png\"><b>bold</b>").arg(bait.serverPort());
  connectErrorCode = "core_start_failed";
  connectErrorMessage = markup.toStdString();
  boot(QStringLiteral("en"));

  const QString link = QStringLiteral("vless://11111111-2222@n.example.com:443?security=tls#") +
                       QString::fromLatin1(QUrl::toPercentEncoding(markup));
  ASSERT_EQ(QCoro::waitFor(servers().importKeys(link)).added, 1);
  press(Qt::Key_5, Qt::ControlModifier);
  expectShownAsTyped(markup, "a key's name");

  press(Qt::Key_1, Qt::ControlModifier);
  root().console().err(markup);
  expectShownAsTyped(markup, "a console line");

  servers().select(servers().customServers().front());
  click(QStringLiteral("mainButton"));
  advance(3000ms);
  if (find(QStringLiteral("choiceSheet")) != nullptr) {
    click(QStringLiteral("sheetChoice_proxy"));
    advance(3000ms);
  }
  expectShownAsTyped(markup, "a failure text");

  settle(20);
  EXPECT_EQ(fetched, 0) << "a text fetched the image it named";
}

// The failure line is set in capitals; a path the host names in it keeps its case, and so does
// a path in the core's log line under it.
TEST_F(OutsideText, AFailureTextKeepsItsPathsCase) {
  const std::string path = "/tmp/Build.x1/Zanvi VPN/zanvivpn-core";
  connectErrorCode = "core_start_failed";
  connectErrorMessage = path +
                        " не найден рядом с приложением — переустановите пакет zanvivpn.\n"
                        "FATAL open /etc/Sing/x.json: no such file";
  boot(QStringLiteral("en"));
  ASSERT_EQ(QCoro::waitFor(servers().importKeys(QStringLiteral(
                               "vless://11111111-2222@n.example.com:443?security=tls#k")))
                .added,
            1);
  servers().select(servers().customServers().front());
  click(QStringLiteral("mainButton"));
  // Proxy mode when the flow asks (no helper installed), then until the host's answer is in.
  for (int step = 0; step < 100 && root().vpn().state() != VpnConnectionState::error; ++step) {
    if (find(QStringLiteral("choiceSheet")) != nullptr) {
      click(QStringLiteral("sheetChoice_proxy"));
    }
    advance(200ms);
  }
  ASSERT_EQ(root().vpn().state(), VpnConnectionState::error);
  EXPECT_EQ(text("subline"),
            QStringLiteral("THE CORE DID NOT START: ") + QString::fromStdString(path) +
                QStringLiteral(" НЕ НАЙДЕН РЯДОМ С ПРИЛОЖЕНИЕМ — ПЕРЕУСТАНОВИТЕ ПАКЕТ ZANVIVPN.\n"
                               "FATAL OPEN /etc/Sing/x.json: NO SUCH FILE"));
}

}  // namespace
}  // namespace zanvi::uitest
