import QtQuick
import Zanvi

// A small turning ring: something is on its way.
Item {
    id: spinner
    property real size: 20
    property color color: Theme.cream
    implicitWidth: size
    implicitHeight: size
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border { color: Theme.alpha(spinner.color, 0.25); width: 2 }
    }
    Item {
        anchors.fill: parent
        RotationAnimator on rotation {
            from: 0; to: 360; duration: 900
            loops: Animation.Infinite
            running: spinner.visible
        }
        Rectangle {
            width: spinner.size * 0.28
            height: width
            radius: width / 2
            color: spinner.color
            x: (spinner.size - width) / 2
            y: 0
        }
    }
}
