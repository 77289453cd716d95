import QtQuick
import Zanvi

// Filled cream button: capitals, optional icon; without an action drawn at half strength and
// disabled. Tab reaches it; Enter and Space press it.
Rectangle {
    id: button
    property string text
    property string icon
    property bool busy: false
    property var action: null
    property color fill: Theme.cream
    property color ink: Theme.background
    signal clicked()
    implicitHeight: 52
    implicitWidth: row.implicitWidth + 48
    radius: 6
    color: fill
    opacity: enabledAction ? (mouse.pressed ? 0.85 : 1.0) : 0.5
    readonly property bool enabledAction: action !== null && action !== undefined
    enabled: enabledAction
    activeFocusOnTab: true
    Keys.onPressed: (event) => ring.key(event)
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.ignored: !visible  // a hidden button is not read out
    Accessible.description: busy ? L.t("выполняется", "in progress") : ""
    Accessible.onPressAction: press()

    function press() {
        if (!enabledAction || busy) return
        AppFx.tap()
        button.clicked()
        button.action.call(button)
    }
    FocusRing { id: ring; onPressed: button.press() }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 10
        Item {
            visible: button.busy
            width: 16; height: 16
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                anchors.fill: parent; radius: 8; color: "transparent"
                border { color: button.ink; width: 2 }
                opacity: 0.35
            }
            Rectangle {
                width: 6; height: 6; radius: 3; color: button.ink
                x: 5 + 6 * Math.cos(spin.angle); y: 5 + 6 * Math.sin(spin.angle)
            }
            QtObject { id: spin; property real angle: 0 }
            NumberAnimation { target: spin; property: "angle"; from: 0; to: Math.PI * 2
                duration: 900; loops: Animation.Infinite; running: button.busy }
        }
        Icon {
            visible: button.icon !== "" && !button.busy
            name: button.icon
            color: button.ink
            size: 20
            anchors.verticalCenter: parent.verticalCenter
        }
        PlainText {
            text: button.text.toUpperCase()
            color: button.ink
            font { family: Theme.display; pixelSize: 18; weight: Font.DemiBold; letterSpacing: 1.2 }
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: button.enabledAction && !button.busy
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: button.press()
    }
}
