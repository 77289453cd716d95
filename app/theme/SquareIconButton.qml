pragma ComponentBehavior: Bound
import QtQuick
import Zanvi

// A 44 square icon button with a tooltip, which also names it for screen readers; no feedback
// of its own. Tab reaches it; Enter and Space press it; disabled, it is skipped.
Rectangle {
    id: button
    property string icon
    property color iconColor: Theme.cream
    property real iconSize: 20
    property string tooltip
    // What a screen reader says: the tooltip, unless a row's button names what it acts on.
    property string accessibleName: tooltip
    signal clicked()
    width: 44
    height: 44
    radius: 6
    color: mouse.containsMouse ? Theme.alpha(Theme.cream, 0.08) : "transparent"
    border { color: Theme.border; width: 1 }
    activeFocusOnTab: true
    Keys.onPressed: (event) => ring.key(event)
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.ignored: !visible
    Accessible.onPressAction: if (enabled) clicked()
    FocusRing { id: ring; onPressed: button.clicked() }
    Icon {
        visible: button.icon !== ""
        anchors.centerIn: parent
        name: button.icon
        size: button.iconSize
        color: button.iconColor
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
    // Built only while shown: list rows carry these buttons by the dozen. (A repeater of at most
    // one: Qt 6.4's Loader refuses a bound component.)
    Repeater {
        model: (mouse.containsMouse || (button.activeFocus && KeyFocus.cue)) && button.tooltip !== "" ? 1 : 0
        Rectangle {
            // Made before the repeater places it: no parent yet.
            anchors {
                top: parent ? parent.bottom : undefined
                topMargin: 6
                horizontalCenter: parent ? parent.horizontalCenter : undefined
            }
            z: 10
            width: tip.implicitWidth + 12
            height: tip.implicitHeight + 8
            radius: 4
            color: Theme.cream
            PlainText {
                id: tip
                anchors.centerIn: parent
                text: button.tooltip
                color: Theme.background
                font { family: Theme.body; pixelSize: 12 }
            }
        }
    }
}
