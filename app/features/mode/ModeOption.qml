import QtQuick
import Zanvi
import "../../theme"

// One choice of the mode sheet: a card with a square marker, its title and its text; the frame
// is brighter when marked. Taps run the action even when the option is marked already.
Rectangle {
    id: option
    property string title
    property string description
    property bool marked: false
    property var action: null
    readonly property bool usable: enabled && action !== null
    implicitHeight: column.implicitHeight + 28
    radius: 10
    color: mouse.pressed ? Theme.alpha(Theme.cream, 0.05) : Theme.card
    border { color: marked ? Theme.alpha(Theme.cream, 0.7) : Theme.border; width: marked ? 1.5 : 1 }
    opacity: enabled ? 1.0 : 0.5
    Accessible.role: Accessible.RadioButton
    Accessible.name: title
    Accessible.description: description
    Accessible.checkable: true
    Accessible.checked: marked
    Accessible.onPressAction: choose()
    // Tab reaches it; Enter or Space chooses it, Up and Down move to the next option.
    activeFocusOnTab: usable
    Keys.onPressed: (event) => ring.key(event)
    function choose() {
        if (!option.usable) return
        AppFx.select()
        option.action.call(option)
    }
    FocusRing { id: ring; group: option.parent; horizontal: false; onPressed: option.choose() }

    Rectangle {
        id: marker
        objectName: option.objectName + "Marker"
        anchors { left: parent.left; leftMargin: 14; top: parent.top; topMargin: 17 }
        width: 14; height: 14; radius: 2
        color: option.marked ? Theme.good : "transparent"
        border { color: option.marked ? Theme.good : Theme.faint; width: 1.5 }
    }
    Column {
        id: column
        anchors { left: marker.right; leftMargin: 12; right: parent.right; rightMargin: 14; top: parent.top; topMargin: 14 }
        spacing: 4
        PlainText {
            width: parent.width
            text: option.title
            color: Theme.cream
            font { family: Theme.display; pixelSize: 18; weight: Font.DemiBold }
        }
        PlainText {
            width: parent.width
            text: option.description
            color: Theme.secondary
            wrapMode: Text.Wrap
            lineHeight: 1.15
            font { family: Theme.body; pixelSize: 13 }
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: option.usable
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: option.choose()
    }
}
