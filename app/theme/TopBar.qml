import QtQuick
import Zanvi

// Page title in capitals with optional subtitle, back button and trailing element; in a narrow
// window, when asked, a brand line above the title.
Item {
    id: bar
    property string title
    property string subtitle
    property bool back: false
    property bool brand: false
    property Component trailing: null
    signal backPressed()
    readonly property bool narrow: !AppLayout.wide(Window.width)
    implicitHeight: column.implicitHeight + 24
    implicitWidth: 320

    Column {
        id: column
        anchors { left: parent.left; right: tail.left; top: parent.top; topMargin: 12 }
        spacing: 6
        Row {
            visible: bar.brand && bar.narrow
            spacing: 8
            PixelLogo { width: 16; height: 20 }
            Text {
                text: Brand.siteCaption.toUpperCase()
                color: Theme.secondary
                anchors.verticalCenter: parent.verticalCenter
                font { family: Theme.mono; preferShaping: false; pixelSize: 10; letterSpacing: 0.8 }
            }
        }
        Row {
            visible: bar.back
            spacing: 4
            Icon { name: "back"; size: 16; color: Theme.secondary }
            Text {
                text: L.t("Назад", "Back")
                color: Theme.secondary
                font { family: Theme.mono; preferShaping: false; pixelSize: 12 }
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -8
                    onClicked: bar.backPressed()
                }
            }
        }
        Text {
            text: bar.title.toUpperCase()
            color: Theme.cream
            font { family: Theme.display; pixelSize: bar.narrow ? 28 : 36; weight: Font.Bold }
        }
        Text {
            visible: bar.subtitle !== ""
            text: bar.subtitle
            color: Theme.secondary
            font { family: Theme.body; pixelSize: 14 }
        }
    }
    Loader {
        id: tail
        anchors { right: parent.right; top: parent.top; topMargin: 14 }
        sourceComponent: bar.trailing
    }
}
