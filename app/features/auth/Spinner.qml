import QtQuick
import Zanvi
import "../../theme"

// A small progress indicator: a dot circling a faint ring.
Item {
    id: spinner
    property color colour: Theme.cream
    property real size: 16
    implicitWidth: size
    implicitHeight: size
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border { color: spinner.colour; width: 2 }
        opacity: 0.3
    }
    Rectangle {
        id: dot
        property real angle: 0
        width: spinner.size * 0.36
        height: width
        radius: width / 2
        color: spinner.colour
        x: (spinner.size - width) / 2 + (spinner.size - width) / 2 * Math.cos(angle)
        y: (spinner.size - height) / 2 + (spinner.size - height) / 2 * Math.sin(angle)
        NumberAnimation on angle {
            from: 0; to: Math.PI * 2; duration: 900
            loops: Animation.Infinite
            running: spinner.visible
        }
    }
}
