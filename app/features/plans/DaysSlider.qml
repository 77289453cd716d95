import QtQuick
import Zanvi
import "../../theme"

// A slider over whole numbers from `from` to `to`; `moved` gets the rounded value.
Item {
    id: slider
    property int from: 7
    property int to: 29
    property int value: from
    signal moved(int value)
    implicitHeight: 28
    implicitWidth: 240
    readonly property real fraction: (value - from) / Math.max(1, to - from)
    Accessible.role: Accessible.Slider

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
