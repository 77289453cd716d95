import QtQuick
import Zanvi

// Square toggle, green when on; disabled without an action (which gets the new value). Tab
// reaches it; Enter and Space flip it. `label` names it for screen readers (a settings row
// passes its title).
Rectangle {
    id: toggle
    property bool checked: false
    property var action: null
    property string label
    implicitWidth: 44
    implicitHeight: 24
    radius: 3
    color: checked ? Theme.good : "transparent"
    border { color: checked ? Theme.good : Theme.border; width: 1.5 }
    enabled: !!action
    opacity: enabled ? 1 : 0.5
    activeFocusOnTab: true
    Keys.onPressed: (event) => ring.key(event)
    Accessible.role: Accessible.CheckBox
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onPressAction: flip()
    Accessible.onToggleAction: flip()

    function flip() {
        if (!toggle.action) return
        AppFx.select()
        toggle.action.call(toggle, !toggle.checked)
    }
    FocusRing { id: ring; onPressed: toggle.flip() }
    Rectangle {
        width: 16; height: 16; radius: 2
        y: 4
        x: toggle.checked ? toggle.width - width - 4 : 4
        color: toggle.checked ? Theme.background : Theme.secondary
        Behavior on x { NumberAnimation { duration: 140 } }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: toggle.flip()
    }
}
