import QtQuick
import Zanvi
import "../../theme"

// The shared frame of the sign-in, registration and password-reset screens: a top bar with
// the short lower-case title and a back control, then, scrolling, the brand, the screen's
// content (at most 440 wide, centred when wide) and an optional bottom row.
Rectangle {
    id: shell
    property bool back: false
    property bool wide: false
    signal backPressed()
    property string title
    default property alias content: body.data
    property alias bottomRow: bottom.data
    readonly property bool wideLayout: AppLayout.wide(width)
    color: Theme.background

    Item {
        id: bar
        height: 52
        anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 20; rightMargin: 20 }
        BackButton {
            objectName: "authBack"
            visible: shell.back
            iconSize: 18
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
            onClicked: shell.backPressed()
        }
        PlainText {
            objectName: "authTitle"
            text: shell.title
            color: Theme.cream
            anchors.centerIn: parent
            Accessible.role: Accessible.Heading
            Accessible.name: shell.title
            font { family: Theme.mono; preferShaping: false; pixelSize: 13; weight: Font.Medium; letterSpacing: 1 }
        }
        Rectangle {
            height: 1
            color: Theme.divider
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: -20; rightMargin: -20 }
        }
    }

    Flickable {
        id: flick
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 56)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Column {
            id: column
            width: Math.min(440, flick.width - 48)
            x: shell.wideLayout ? (flick.width - width) / 2 : 24
            y: 28
            spacing: 20
            Row {
                spacing: 12
                PixelLogo { width: 32; height: 42 }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    PlainText {
                        text: "Zanvi VPN"
                        color: Theme.cream
                        font { family: Theme.display; pixelSize: 22; weight: Font.DemiBold }
                    }
                    PlainText {
                        text: Brand.siteCaption.toUpperCase()
                        color: Theme.secondary
                        font { family: Theme.mono; preferShaping: false; pixelSize: 10; letterSpacing: 0.8 }
                    }
                }
            }
            Column {
                id: body
                width: parent.width
                spacing: 16
            }
            Item {
                // Keeps the bottom row at the foot of a short page.
                width: 1
                height: Math.max(0, flick.height - 56 - body.y - body.height - bottom.height - 40)
                visible: bottom.children.length > 0
            }
            Row {
                id: bottom
                width: parent.width
                spacing: 24
            }
        }
    }
}
