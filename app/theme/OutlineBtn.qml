import QtQuick
import Zanvi

// Outlined button with cream text; without an action drawn at half strength and disabled.
// Tab reaches it; Enter and Space press it.
Rectangle {
    id: button
    property string text
    property string icon
    property var action: null
    signal clicked()
    implicitHeight: 50
    implicitWidth: row.implicitWidth + 48
    radius: 6
    color: mouse.pressed ? Theme.alpha(Theme.cream, 0.08) : "transparent"
    border { color: Theme.alpha(Theme.cream, 0.45); width: 1.5 }
    readonly property bool enabledAction: action !== null && action !== undefined
    opacity: enabledAction ? 1.0 : 0.5
    enabled: enabledAction
    activeFocusOnTab: true
    Keys.onPressed: (event) => ring.key(event)
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.ignored: !visible  // a hidden button is not read out
    Accessible.onPressAction: press()

    function press() {
        if (!enabledAction) return
        AppFx.tap()
        button.clicked()
        button.action.call(button)
    }
    FocusRing { id: ring; onPressed: button.press() }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 10
        Icon {
            visible: button.icon !== ""
            name: button.icon
            size: 20
            anchors.verticalCenter: parent.verticalCenter
        }
        PlainText {
            text: button.text.toUpperCase()
            color: Theme.cream
            font { family: Theme.display; pixelSize: 18; weight: Font.DemiBold; letterSpacing: 1.2 }
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: button.enabledAction
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: button.press()
    }
}
