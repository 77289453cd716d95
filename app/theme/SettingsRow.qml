import QtQuick
import Zanvi

// Icon, title, optional subline and trailing element, optional divider. With an action and no
// trailing element: a chevron, or a north-east arrow for links that leave the app. With an
// action it is a button (a link when it leaves the app) that Tab reaches and Enter and Space
// press; a trailing switch is named by the row's title.
Item {
    id: row
    property string icon
    property string title
    property string subline
    property bool sublineCaps: true  // false for text that must keep its case, like a path
    property bool destructive: false
    property bool external: false
    property bool divider: true
    property var action: null
    // The trailing element: the row's child, when it has one.
    default property alias trailing: tailHolder.data
    readonly property bool hasTrailing: tailHolder.children.length > 0
    implicitHeight: Math.max(56, column.implicitHeight + 24)
    implicitWidth: 320
    readonly property color ink: destructive ? Theme.bad : Theme.cream
    activeFocusOnTab: !!action
    Keys.onPressed: (event) => ring.key(event)
    Accessible.role: action ? (external ? Accessible.Link : Accessible.Button) : Accessible.Grouping
    Accessible.name: title
    Accessible.description: subline
    Accessible.onPressAction: press()

    function press() {
        if (!row.action) return
        AppFx.tap()
        row.action.call(row)
    }
    FocusRing { id: ring; radius: 0; onPressed: row.press() }

    Rectangle {
        anchors.fill: parent
        color: mouse.pressed ? Theme.alpha(Theme.cream, 0.05) : "transparent"
    }
    Icon {
        id: glyph
        name: row.icon
        color: row.ink
        size: 20
        visible: row.icon !== ""
        anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
    }
    Column {
        id: column
        anchors {
            left: glyph.visible ? glyph.right : parent.left
            leftMargin: 14
            right: tail.left
            rightMargin: 12
            verticalCenter: parent.verticalCenter
        }
        spacing: 3
        PlainText {
            width: parent.width
            text: row.title
            color: row.ink
            elide: Text.ElideRight
            font { family: Theme.body; pixelSize: 15; weight: Font.Medium }
        }
        PlainText {
            visible: row.subline !== ""
            width: parent.width
            text: row.sublineCaps ? row.subline.toUpperCase() : row.subline
            color: Theme.secondary
            elide: Text.ElideRight
            font { family: Theme.mono; preferShaping: false; pixelSize: 10; letterSpacing: 0.8 }
        }
    }
    Item {
        id: tail
        width: childrenRect.width
        height: parent.height
        anchors { right: parent.right; rightMargin: 16 }
        Item {
            id: tailHolder
            width: childrenRect.width
            height: childrenRect.height
            anchors.verticalCenter: parent.verticalCenter
            // A trailing control (of any type) with an empty `label` is named after the row.
            Component.onCompleted: {
                for (let i = 0; i < children.length; ++i) {
                    const control = children[i]
                    if (control.label !== undefined && control.label === "")
                        control.label = Qt.binding(function() { return row.title })
                }
            }
        }
        Icon {
            visible: !row.hasTrailing && !!row.action
            name: row.external ? "northEast" : "chevron"
            color: Theme.secondary
            size: 18
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Rectangle {
        visible: row.divider
        height: 1
        color: Theme.divider
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: !!row.action
        z: -1
        onClicked: row.press()
    }
}
