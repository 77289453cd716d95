import QtQuick
import Zanvi
import "../../theme"

// A flat text button; its label is shown in capitals.
Text {
    id: link
    signal clicked()
    color: mouse.pressed ? Theme.cream : Theme.secondary
    font { family: Theme.mono; preferShaping: false; pixelSize: 12; weight: Font.Medium; letterSpacing: 0.9 }
    property string label
    text: label.toUpperCase()
    Accessible.role: Accessible.Button
    Accessible.name: label
    MouseArea {
        id: mouse
        anchors.fill: parent
        anchors.margins: -8
        cursorShape: Qt.PointingHandCursor
        onClicked: { AppFx.tap(); link.clicked() }
    }
}
