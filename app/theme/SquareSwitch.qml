import QtQuick
import Zanvi

// Square toggle, green when on; inert without an action (which gets the new value).
Rectangle {
    id: toggle
    property bool checked: false
    property var action: null
    implicitWidth: 44
    implicitHeight: 24
    radius: 3
    color: checked ? Theme.good : "transparent"
    border { color: checked ? Theme.good : Theme.border; width: 1.5 }
    opacity: action ? 1 : 0.5
    Rectangle {
        width: 16; height: 16; radius: 2
        y: 4
        x: toggle.checked ? toggle.width - width - 4 : 4
        color: toggle.checked ? Theme.background : Theme.secondary
        Behavior on x { NumberAnimation { duration: 140 } }
    }
    MouseArea {
        anchors.fill: parent
        enabled: !!toggle.action
        onClicked: { AppFx.select(); toggle.action(!toggle.checked) }
    }
}
