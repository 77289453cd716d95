import QtQuick
import Zanvi

// A 44 square icon button with a tooltip; no feedback of its own.
Rectangle {
    id: button
    property string icon
    property string tooltip
    signal clicked()
    width: 44
    height: 44
    radius: 6
    color: mouse.containsMouse ? Theme.alpha(Theme.cream, 0.08) : "transparent"
    border { color: Theme.border; width: 1 }
    Accessible.role: Accessible.Button
    Accessible.name: tooltip
    Icon { anchors.centerIn: parent; name: button.icon; size: 20 }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
    Rectangle {
        visible: mouse.containsMouse && button.tooltip !== ""
        y: parent.height + 6
        anchors.horizontalCenter: parent.horizontalCenter
        width: tip.implicitWidth + 12
        height: tip.implicitHeight + 8
        radius: 4
        color: Theme.cream
        z: 10
        Text {
            id: tip
            anchors.centerIn: parent
            text: button.tooltip
            color: Theme.background
            font { family: Theme.body; pixelSize: 12 }
        }
    }
}
