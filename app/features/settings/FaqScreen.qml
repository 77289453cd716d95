pragma ComponentBehavior: Bound
import QtQuick
import Zanvi
import "../../theme"

// Route "/faq": seven questions, one open at a time.
Rectangle {
    id: page
    property bool back: false
    property bool wide: AppLayout.wide(width)
    signal backPressed()
    // The open question; -1 when none. Forgotten when the page closes.
    property int openIndex: -1
    color: Theme.background

    readonly property var entries: [
        [L.t("Как выбрать сервер?", "How do I pick a server?"),
         L.t("На экране «Серверы» в разделе «Сеть Zanvi» — настоящие узлы с настоящим VPN-подключением. Серверы в разделе «Скоро» пока демонстрационные: они показывают, где растёт сеть, а подключение к ним имитируется.",
             "On the Servers screen, “Zanvi network” lists real nodes with a real VPN connection. Servers under “Coming soon” are a demo for now: they show where the network is growing, and the connection is simulated.")],
        [L.t("Почему нужно войти в аккаунт?", "Why do I need to sign in?"),
         L.t("Ключ подключения личный — он выдаётся вашему аккаунту. Без входа приложение работает в демо-режиме: тот же интерфейс, но без настоящей защиты.",
             "The connection key is personal — it is issued to your account. Without signing in the app runs in demo mode: same interface, no real protection.")],
        [L.t("Замедлит ли VPN интернет?", "Will the VPN slow down my internet?"),
         L.t("Небольшое замедление возможно из-за шифрования и расстояния до сервера — ближайший сервер сводит его к минимуму. Для провайдера подключение выглядит как обычный HTTPS.",
             "A small slowdown is possible because of encryption and the distance to the server — the nearest server keeps it minimal. To your ISP the connection looks like ordinary HTTPS.")],
        [L.t("Что такое маршрутизация?", "What is routing?"),
         L.t("На Android и на Mac можно выбрать, какие приложения идут через VPN, а какие подключаются напрямую — например, оставить банковское приложение напрямую. Настройки → VPN → Маршрутизация. На Mac для этого нужен режим туннеля с системным помощником.",
             "On Android and on Mac you can choose which apps go through the VPN and which connect directly — for example, keep your banking app direct. Settings → VPN → Routing. On Mac this needs tunnel mode with the system helper.")],
        [L.t("Ведёте ли вы журналы?", "Do you keep logs?"),
         L.t("Нет. Мы не храним историю посещений, DNS-запросы и содержимое трафика. Собирается только минимум технических данных, нужный для работы сервиса.",
             "No. We do not store browsing history, DNS queries or traffic contents. Only the minimum technical data needed to run the service is collected.")],
        [L.t("Как оплатить и отменить?", "How do I pay and cancel?"),
         L.t("Оплата криптовалютой через Trybit по счёту с экрана «Тарифы». Автопродлений нет: тариф действует оплаченный срок и просто заканчивается, если его не продлить.",
             "Pay with crypto via Trybit using an invoice from the Plans screen. There are no auto-renewals: the plan lasts for the paid period and simply ends unless you extend it.")],
        [L.t("Сколько устройств?", "How many devices?"), ""]
    ]

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + (page.wide ? 64 : 40)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ContentColumn {
            id: content
            maxWidth: 720
            x: AppLayout.pageSide(page.wide)
            y: AppLayout.pageTop
            width: flick.width - 2 * x
            height: implicitHeight
            Column {
                width: parent.width
                spacing: 22
                TopBar {
                    width: parent.width
                    title: L.t("Вопросы и ответы", "FAQ")
                    back: true
                    onBackPressed: page.backPressed()
                }
                DarkCard {
                    width: parent.width
                    height: list.implicitHeight
                    Column {
                        id: list
                        width: parent.width
                        Repeater {
                            model: page.entries
                            FaqRow {
                                required property int index
                                required property var modelData
                                objectName: "faqRow" + index
                                width: list.width
                                number: (index < 9 ? "0" : "") + (index + 1)
                                question: modelData[0]
                                answer: modelData[1]
                                open: page.openIndex === index
                                divider: index < page.entries.length - 1
                                onToggled: page.openIndex = open ? -1 : index
                            }
                        }
                    }
                }
            }
        }
    }
}
