import QtQuick
import Zanvi

// Small spaced capitals, optionally after a "/" mark in its own colour.
Row {
    id: label
    property string text
    property color color: Theme.secondary
    property color slashColor: color
    property bool slash: false
    property real size: 11
    property int weight: Font.Medium
    spacing: size * 0.5
    PlainText {
        visible: label.slash
        text: "/"
        color: label.slashColor
        font { family: Theme.mono; preferShaping: false; pixelSize: label.size; weight: Font.Bold }
    }
    PlainText {
        text: label.text.toUpperCase()
        color: label.color
        font { family: Theme.mono; preferShaping: false; pixelSize: label.size; weight: label.weight; letterSpacing: label.size * 0.08 }
    }
}
