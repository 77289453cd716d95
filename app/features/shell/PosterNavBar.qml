pragma ComponentBehavior: Bound
import QtQuick
import Zanvi
import "../../theme"

// The bottom bar of a narrow window: four equal items; in the connection's tone on Home.
Rectangle {
    id: bar
    property int tone: 0
    readonly property bool onHome: NavState.index === 0
    color: onHome ? Theme.toneBase[tone] : Theme.card
    Behavior on color { ColorAnimation { duration: 260 } }
    Rectangle {
        width: parent.width
        height: 1
        color: bar.onHome ? Theme.alpha(Theme.cream, 0.15) : Theme.border
        Behavior on color { ColorAnimation { duration: 260 } }
    }
    readonly property var tabs: [
        { index: 0, label: L.t("Главная", "Home"), icon: "home", fills: true },
        { index: 1, label: L.t("Серверы", "Servers"), icon: "globe", fills: true },
        { index: 2, label: L.t("Тарифы", "Plans"), icon: "tag", fills: true },
        { index: 3, label: L.t("Настройки", "Settings"), icon: "sliders", fills: false }
    ]
    Row {
        anchors.fill: parent
        Repeater {
            model: bar.tabs
            Item {
                id: barItem
                required property var modelData
                objectName: "barItem" + barItem.modelData.index
                readonly property bool selected: NavState.index === barItem.modelData.index
                readonly property color ink: selected ? Theme.cream
                                                      : (bar.onHome ? Theme.alpha(Theme.cream, 0.55) : Theme.secondary)
                width: bar.width / bar.tabs.length
                height: bar.height
                activeFocusOnTab: true
                Keys.onPressed: (event) => ring.key(event)
                Accessible.role: Accessible.PageTab
                Accessible.name: barItem.modelData.label
                Accessible.selectable: true
                Accessible.selected: selected
                Accessible.onPressAction: open()
                function open() {
                    if (selected) return
                    AppFx.select()
                    NavState.go(barItem.modelData.index)
                }
                // Left and Right move along the bar.
                FocusRing {
                    id: ring
                    anchors.margins: 6
                    group: bar
                    vertical: false
                    onPressed: barItem.open()
                }
                Column {
                    anchors.centerIn: parent
                    spacing: 4
                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: barItem.modelData.icon
                        filled: barItem.selected && barItem.modelData.fills
                        color: barItem.ink
                        size: 22
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: barItem.modelData.label.toUpperCase()
                        color: barItem.ink
                        font { family: Theme.mono; preferShaping: false; pixelSize: 10; letterSpacing: 0.8
                               weight: barItem.selected ? Font.Bold : Font.Medium }
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: barItem.open()
                }
            }
        }
    }
}
