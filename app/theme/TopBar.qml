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
    // The trailing element: the bar's child, when it has one.
    default property alias trailing: tail.data
    signal backPressed()
    readonly property bool narrow: !AppLayout.wide(Window.width)
    implicitHeight: column.implicitHeight + 24
    implicitWidth: 320

    Column {
        id: column
        anchors { left: parent.left; right: tail.left; rightMargin: tail.width > 0 ? 12 : 0; top: parent.top; topMargin: 12 }
        spacing: 6
        Row {
            visible: bar.brand && bar.narrow
            spacing: 8
            PixelLogo { width: 16; height: 20 }
            PlainText {
                text: Brand.siteCaption.toUpperCase()
                color: Theme.secondary
                anchors.verticalCenter: parent.verticalCenter
                font { family: Theme.mono; preferShaping: false; pixelSize: 10; letterSpacing: 0.8 }
            }
        }
        BackButton {
            objectName: "topBarBack"
            visible: bar.back
            onClicked: bar.backPressed()
        }
        PlainText {
            objectName: "pageTitle"
            width: parent.width
            text: bar.title.toUpperCase()
            color: Theme.cream
            elide: Text.ElideRight
            font { family: Theme.display; pixelSize: bar.narrow ? 28 : 36; weight: Font.Bold }
            Accessible.role: Accessible.Heading
            Accessible.name: bar.title
        }
        PlainText {
            visible: bar.subtitle !== ""
            width: parent.width
            text: bar.subtitle
            color: Theme.secondary
            wrapMode: Text.Wrap
            font { family: Theme.body; pixelSize: 14 }
        }
    }
    Item {
        id: tail
        width: childrenRect.width
        height: childrenRect.height
        anchors { right: parent.right; top: parent.top; topMargin: 14 }
    }
}
