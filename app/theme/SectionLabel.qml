import QtQuick
import Zanvi

// Small capitals with a dotted rule to their right.
Item {
    property string text
    Accessible.role: Accessible.Heading
    Accessible.name: text
    implicitHeight: 18
    implicitWidth: 240
    PlainText {
        id: label
        text: parent.text.toUpperCase()
        color: Theme.secondary
        anchors.verticalCenter: parent.verticalCenter
        font { family: Theme.mono; preferShaping: false; pixelSize: 11; weight: Font.Medium; letterSpacing: 0.9 }
    }
    Row {
        anchors { left: label.right; leftMargin: 10; right: parent.right; verticalCenter: parent.verticalCenter }
        spacing: 4
        clip: true
        Repeater {
            model: Math.max(0, Math.floor((parent.width) / 6))
            Rectangle { width: 2; height: 1; color: Theme.faint }
        }
    }
}
