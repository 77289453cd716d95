import QtQuick
import Zanvi

// Small capitals in a rounded box; tone: "outline", "solid", "red", "green", "cream".
Rectangle {
    id: tag
    property string text
    property string tone: "outline"
    property bool dot: false
    readonly property var look: ({
        "outline": ["transparent", Theme.secondary, Theme.border],
        "solid": [Theme.cream, Theme.background, Theme.cream],
        "red": ["#3A1412", Theme.bad, "#3A1412"],
        "green": [Theme.greenFill, Theme.good, Theme.greenFill],
        "cream": [Theme.alpha(Theme.cream, 0.08), Theme.cream, Theme.alpha(Theme.cream, 0.25)]
    })[tone]
    implicitWidth: row.implicitWidth + 16
    implicitHeight: 22
    radius: 4
    color: look[0]
    border { color: look[2]; width: 1 }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Rectangle {
            visible: tag.dot
            width: 6; height: 6; radius: 3
            color: tag.look[1]
            anchors.verticalCenter: parent.verticalCenter
        }
        PlainText {
            text: tag.text.toUpperCase()
            color: tag.look[1]
            font { family: Theme.mono; preferShaping: false; pixelSize: 10; weight: Font.Medium; letterSpacing: 0.8 }
        }
    }
}
