import QtQuick
import Zanvi

// Translucent cream panel with a faint border; with an action a button that Tab reaches and
// Enter and Space press (`label` names it for screen readers).
Rectangle {
    id: panel
    property var action: null
    property string label
    default property alias content: holder.data
    property real padding: 12
    readonly property bool actionable: action !== null && action !== undefined
    implicitWidth: holder.childrenRect.width + 2 * padding
    implicitHeight: holder.childrenRect.height + 2 * padding
    radius: 8
    color: Theme.alpha(Theme.cream, mouse.pressed ? 0.12 : 0.07)
    border { color: Theme.alpha(Theme.cream, 0.16); width: 1 }
    activeFocusOnTab: actionable
    Keys.onPressed: (event) => ring.key(event)
    Accessible.role: actionable ? Accessible.Button : Accessible.Grouping
    Accessible.name: label
    Accessible.onPressAction: press()

    function press() {
        if (!actionable) return
        AppFx.tap()
        panel.action.call(panel)
    }
    FocusRing { id: ring; onPressed: panel.press() }
    Item { id: holder; anchors.fill: parent; anchors.margins: panel.padding }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: panel.actionable
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: panel.press()
    }
}
