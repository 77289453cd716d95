import QtQuick
import Zanvi

// Translucent cream panel with a faint border; tappable when it has an action.
Rectangle {
    id: panel
    property var action: null
    default property alias content: holder.data
    property real padding: 12
    implicitWidth: holder.childrenRect.width + 2 * padding
    implicitHeight: holder.childrenRect.height + 2 * padding
    radius: 8
    color: Theme.alpha(Theme.cream, mouse.pressed ? 0.12 : 0.07)
    border { color: Theme.alpha(Theme.cream, 0.16); width: 1 }
    Item { id: holder; anchors.fill: parent; anchors.margins: panel.padding }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: panel.action !== null && panel.action !== undefined
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: { AppFx.tap(); panel.action() }
    }
}
