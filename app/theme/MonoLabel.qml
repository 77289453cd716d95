import QtQuick
import Zanvi

// Small spaced capitals, optionally after a "/" mark in its own colour.
Row {
    property string text
    property color color: Theme.secondary
    property color slashColor: color
    property bool slash: false
    property real size: 11
    property int weight: Font.Medium
    spacing: size * 0.5
    Text {
        visible: slash
        text: "/"
        color: slashColor
        font { family: Theme.mono; preferShaping: false; pixelSize: size; weight: Font.Bold }
    }
    Text {
        text: parent.text.toUpperCase()
        color: parent.color
        font { family: Theme.mono; preferShaping: false; pixelSize: size; weight: parent.weight; letterSpacing: size * 0.08 }
    }
}
