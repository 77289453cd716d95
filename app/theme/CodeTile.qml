import QtQuick
import Zanvi

// Square tile with a short code in capitals (a country or protocol code).
Rectangle {
    property string code
    property real size: 40
    width: size
    height: size
    radius: 4
    color: Theme.alpha(Theme.cream, 0.1)
    border { color: Theme.alpha(Theme.cream, 0.25); width: 1 }
    PlainText {
        anchors.centerIn: parent
        text: parent.code.toUpperCase()
        color: Theme.cream
        font { family: Theme.mono; preferShaping: false; pixelSize: parent.size * 0.32; weight: Font.Bold }
    }
}
