pragma ComponentBehavior: Bound
import QtQuick
import Zanvi
import "../../theme"

// Tab 2: the three plans and their prices for a chosen period, and the purchase.
Rectangle {
    id: page
    objectName: "subscriptionScreen"
    property bool back: false
    property bool wide: false
    signal backPressed()
    readonly property SubscriptionPresenter presenter: Presenters.subscription(page)
    color: Theme.background

    // A new period or a purchase rebuilds the chips and the cards: the keyboard focus goes
    // back to the same place in the rebuilt row. (Run from the page: the pressed delegate
    // is gone by then.)
    function choosePeriod(index) {
        presenter.selectPeriod(index)
        refocus(chipRepeater, index)
    }
    function pressPlan(id, index) {
        presenter.press(id, page)
        refocus(cardRepeater, index)
    }
    function refocus(repeater, index) {
        refocusLater.repeater = repeater
        refocusLater.index = index
        refocusLater.restart()
    }
    Timer {
        id: refocusLater
        property Repeater repeater: null
        property int index: -1
        interval: 0
        onTriggered: {
            const focused = page.Window.activeFocusItem
            if (focused && focused.visible) return
            const item = repeater ? repeater.itemAt(index) : null
            if (item) KeyFocus.enter(item)
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + 56
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ContentColumn {
            id: content
            maxWidth: 980
            x: AppLayout.pageSide(page.wide)
            y: AppLayout.pageTop
            width: flick.width - 2 * x
            implicitHeight: column.implicitHeight

            Column {
                id: column
                width: parent.width
                spacing: 18

                TopBar {
                    width: parent.width
                    title: L.t("Тарифы", "Plans")
                    subtitle: L.t("оплата криптой · trybit · без автосписаний",
                                  "crypto payment · trybit · no auto-renewal").toUpperCase()
                    back: page.back
                    brand: true
                    onBackPressed: page.backPressed()
                }

                SectionLabel { width: parent.width; text: L.t("Период", "Period") }
                Flow {
                    id: chips
                    objectName: "periodChips"
                    width: parent.width
                    spacing: 8
                    Repeater {
                        id: chipRepeater
                        model: page.presenter.periods
                        Rectangle {
                            id: chip
                            required property int index
                            required property periodChip modelData
                            objectName: "periodChip" + chip.index
                            readonly property bool selected: chip.modelData.selected
                            height: 36
                            width: chipRow.implicitWidth + 28
                            radius: 6
                            // Tab reaches every chip, the arrows move along the row, Enter and
                            // Space choose.
                            activeFocusOnTab: true
                            Keys.onPressed: (event) => ring.key(event)
                            Accessible.role: Accessible.RadioButton
                            Accessible.name: chip.modelData.label + (chip.modelData.discount !== "" ? " " + chip.modelData.discount : "")
                            Accessible.checkable: true
                            Accessible.checked: selected
                            Accessible.onPressAction: page.choosePeriod(chip.index)
                            FocusRing { id: ring; group: chips; onPressed: page.choosePeriod(chip.index) }
                            color: selected ? Theme.cream : "transparent"
                            border { color: selected ? Theme.cream : Theme.border; width: 1 }
                            Row {
                                id: chipRow
                                anchors.centerIn: parent
                                spacing: 8
                                PlainText {
                                    text: chip.modelData.label
                                    color: chip.selected ? Theme.background : Theme.cream
                                    font { family: Theme.body; pixelSize: 14; weight: Font.Medium }
                                }
                                PlainText {
                                    objectName: "periodDiscount" + chip.index
                                    visible: chip.modelData.discount !== ""
                                    text: chip.modelData.discount
                                    color: chip.selected ? Theme.background : Theme.good
                                    font { family: Theme.mono; preferShaping: false; pixelSize: 12; weight: Font.Bold }
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: page.presenter.selectPeriod(chip.index)
                            }
                        }
                    }
                }

                Column {
                    objectName: "daysPicker"
                    visible: page.presenter.byDays
                    width: parent.width
                    spacing: 12
                    Row {
                        spacing: 14
                        MonoLabel {
                            text: L.t("дней", "days")
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        SquareIconButton {
                            objectName: "daysMinus"
                            tooltip: L.t("Меньше дней", "Fewer days")
                            enabled: page.presenter.canFewerDays
                            opacity: enabled ? 1.0 : 0.4
                            onClicked: page.presenter.stepDays(-1)
                            PlainText {
                                anchors.centerIn: parent
                                text: "−"
                                color: Theme.cream
                                font { family: Theme.display; pixelSize: 22 }
                            }
                        }
                        PlainText {
                            objectName: "daysValue"
                            width: 44
                            horizontalAlignment: Text.AlignHCenter
                            anchors.verticalCenter: parent.verticalCenter
                            text: page.presenter.days
                            color: Theme.cream
                            font { family: Theme.display; pixelSize: 28; weight: Font.Bold }
                        }
                        SquareIconButton {
                            objectName: "daysPlus"
                            tooltip: L.t("Больше дней", "More days")
                            enabled: page.presenter.canMoreDays
                            opacity: enabled ? 1.0 : 0.4
                            onClicked: page.presenter.stepDays(1)
                            PlainText {
                                anchors.centerIn: parent
                                text: "+"
                                color: Theme.cream
                                font { family: Theme.display; pixelSize: 22 }
                            }
                        }
                    }
                    DaysSlider {
                        objectName: "daysSlider"
                        width: Math.min(parent.width, 420)
                        label: L.t("дней", "days")
                        from: 7
                        to: 29
                        value: page.presenter.days
                        onMoved: (value) => page.presenter.setDays(value)
                    }
                    PlainText {
                        objectName: "daysNote"
                        width: parent.width
                        text: L.t("Дневная ставка выше месячной: за гибкость платят. От 30 дней выгоднее месяц.",
                                  "The daily rate is above the monthly one: flexibility costs. From 30 days a month is cheaper.")
                        color: Theme.secondary
                        wrapMode: Text.Wrap
                        font { family: Theme.body; pixelSize: 13 }
                    }
                }

                // Stacked in a narrow window; side by side with equal heights in a wide one.
                Grid {
                    id: cards
                    objectName: "planCards"
                    width: parent.width
                    columns: page.wide ? 3 : 1
                    spacing: 14
                    readonly property real cardWidth: page.wide ? (width - 2 * spacing) / 3 : width
                    property real tallest: 0
                    Repeater {
                        id: cardRepeater
                        model: page.presenter.plans
                        PlanCard {
                            required property int index
                            required property planCard modelData
                            width: cards.cardWidth
                            plan: modelData
                            fill: page.wide
                            height: page.wide ? Math.max(cards.tallest, implicitHeight) : implicitHeight
                            onImplicitHeightChanged: cards.measure()
                            Component.onCompleted: cards.measure()
                            onPressed: page.pressPlan(modelData.id, index)
                        }
                    }
                    function measure() {
                        let most = 0
                        for (let i = 0; i < cardRepeater.count; ++i) {
                            const item = cardRepeater.itemAt(i)
                            if (item) most = Math.max(most, item.implicitHeight)
                        }
                        tallest = most
                    }
                }

                PlainText {
                    id: refund
                    objectName: "refundLink"
                    anchors.horizontalCenter: parent.horizontalCenter
                    topPadding: 6
                    bottomPadding: 6
                    activeFocusOnTab: true
                    Keys.onPressed: (event) => refundRing.key(event)
                    Accessible.role: Accessible.Link
                    Accessible.name: L.t("Возврат в течение 30 дней · политика возврата", "30-day refund · refund policy")
                    Accessible.onPressAction: open()
                    function open() {
                        AppFx.tap()
                        page.presenter.openRefundPolicy()
                    }
                    FocusRing { id: refundRing; radius: 2; onPressed: refund.open() }
                    text: L.t("ВОЗВРАТ В ТЕЧЕНИЕ 30 ДНЕЙ · ПОЛИТИКА ВОЗВРАТА",
                              "30-DAY REFUND · REFUND POLICY")
                    color: Theme.secondary
                    font { family: Theme.mono; preferShaping: false; pixelSize: 11; weight: Font.Medium; letterSpacing: 0.9; underline: refundMouse.containsMouse }
                    MouseArea {
                        id: refundMouse
                        anchors.fill: parent
                        anchors.margins: -6
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: refund.open()
                    }
                }
            }
        }
    }
}
