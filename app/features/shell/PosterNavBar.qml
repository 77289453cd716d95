pragma ComponentBehavior: Bound
import QtQuick
import Zanvi
import "../../theme"

// The bottom bar of a narrow window: four equal items; in the connection's tone on Home.
Rectangle {
    id: bar
    // The tabs offered, in order (NavState values).
    property list<int> tabs
    // A ConnectionLook tone.
    property int tone: ConnectionLook.Red
    readonly property bool onHome: NavState.index === NavState.Home
    color: onHome ? Theme.toneBase(tone) : Theme.card
    Behavior on color { ColorAnimation { duration: 260 } }
    Rectangle {
        width: parent.width
        height: 1
        color: bar.onHome ? Theme.alpha(Theme.cream, 0.15) : Theme.border
        Behavior on color { ColorAnimation { duration: 260 } }
    }
    Row {
        anchors.fill: parent
        Repeater {
            model: bar.tabs
            Item {
                id: barItem
                required property int modelData
                readonly property TabFace tab: TabFace { tab: barItem.modelData }
                objectName: "barItem" + barItem.modelData
                readonly property bool selected: NavState.index === barItem.modelData
                readonly property color ink: barItem.selected ? Theme.cream
                                                      : (bar.onHome ? Theme.alpha(Theme.cream, 0.55) : Theme.secondary)
                width: bar.width / bar.tabs.length
                height: bar.height
                activeFocusOnTab: true
                Keys.onPressed: (event) => ring.key(event)
                Accessible.role: Accessible.PageTab
                Accessible.name: barItem.tab.label
                Accessible.selectable: true
                Accessible.selected: barItem.selected
                Accessible.onPressAction: barItem.open()
                function open() {
                    if (barItem.selected) return
                    AppFx.select()
                    NavState.go(barItem.modelData)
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
                        name: barItem.tab.icon
                        filled: barItem.selected && barItem.tab.fills
                        color: barItem.ink
                        size: 22
                    }
                    PlainText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: barItem.tab.label.toUpperCase()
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
