import QtQuick
import Zanvi
import "../../theme"

// A slider over whole numbers from `from` to `to`; `moved` gets the rounded value. Tab reaches
// it; the arrow keys move it by one, Home and End to its ends.
Item {
    id: slider
    property int from: 7
    property int to: 29
    property int value: from
    property string label
    signal moved(int value)
    implicitHeight: 28
    implicitWidth: 240
    readonly property real fraction: (value - from) / Math.max(1, to - from)
    activeFocusOnTab: true
    Accessible.role: Accessible.Slider
    Accessible.name: label
    Accessible.description: String(value)
    Accessible.onIncreaseAction: nudge(1)
    Accessible.onDecreaseAction: nudge(-1)

    function nudge(step) {
        const next = Math.max(from, Math.min(to, value + step))
        if (next !== value) moved(next)
    }
    Keys.onPressed: (event) => {
        switch (event.key) {
        case Qt.Key_Left: case Qt.Key_Down: nudge(-1); break
        case Qt.Key_Right: case Qt.Key_Up: nudge(1); break
        case Qt.Key_Home: nudge(from - value); break
        case Qt.Key_End: nudge(to - value); break
        default: return
        }
        event.accepted = true
    }
    FocusRing { radius: 4 }

    Rectangle {
        id: track
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
        height: 2
        color: Theme.border
        Rectangle { width: parent.width * slider.fraction; height: parent.height; color: Theme.cream }
    }
    Rectangle {
        objectName: "daysSliderHandle"
        width: 14; height: 14; radius: 2
        color: Theme.cream
        anchors.verticalCenter: parent.verticalCenter
        x: slider.fraction * (slider.width - width)
    }
    MouseArea {
        anchors.fill: parent
        function pick(mouseX) {
            const f = Math.max(0, Math.min(1, mouseX / Math.max(1, width)))
            slider.moved(Math.round(slider.from + f * (slider.to - slider.from)))
        }
        onPressed: (mouse) => pick(mouse.x)
        onPositionChanged: (mouse) => { if (pressed) pick(mouse.x) }
    }
}
