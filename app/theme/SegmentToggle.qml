pragma ComponentBehavior: Bound
import QtQuick
import Zanvi

// Equal segments in a row, the selected one cream; a tap on another one selects it. From the
// keyboard it is one stop, the selected segment: Left and Right move the focus to the
// neighbour and Enter or Space select it — a choice may rebuild the window (the language), so
// it is never made by moving along.
Rectangle {
    id: toggle
    property list<string> labels
    property int index: 0
    property var action: null
    implicitHeight: 36
    implicitWidth: 240
    radius: 6
    color: "transparent"
    border { color: Theme.border; width: 1 }

    function choose(at) {
        if (at < 0 || at >= labels.length || at === index || !action) return
        AppFx.select()
        toggle.action.call(toggle, at)
    }
    Row {
        anchors.fill: parent
        anchors.margins: 3
        Repeater {
            id: segments
            model: toggle.labels
            Rectangle {
                id: segment
                required property int index
                required property string modelData
                objectName: toggle.objectName + "Segment" + index
                readonly property bool selected: index === toggle.index
                width: (toggle.width - 6) / toggle.labels.length
                height: toggle.height - 6
                radius: 4
                color: selected ? Theme.cream : "transparent"
                activeFocusOnTab: selected
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData
                Accessible.checkable: true
                Accessible.checked: selected
                Accessible.onPressAction: toggle.choose(index)
                Keys.onPressed: (event) => {
                    const step = event.key === Qt.Key_Left ? -1 : (event.key === Qt.Key_Right ? 1 : 0)
                    if (step === 0 || (event.modifiers & (Qt.ControlModifier | Qt.AltModifier))) {
                        ring.key(event)
                        return
                    }
                    event.accepted = true
                    const item = segments.itemAt(index + step)
                    if (item) item.forceActiveFocus(Qt.TabFocusReason)
                }
                FocusRing { id: ring; onPressed: toggle.choose(segment.index) }
                PlainText {
                    anchors.centerIn: parent
                    text: segment.modelData.toUpperCase()
                    color: segment.selected ? Theme.background : Theme.secondary
                    font { family: Theme.mono; preferShaping: false; pixelSize: 11; weight: Font.Medium; letterSpacing: 0.9 }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: toggle.choose(segment.index)
                }
            }
        }
    }
}
