import QtQuick
import Zanvi
import "../../theme"

// A flat text button; its label is shown in capitals. Tab reaches it; Enter and Space press it.
PlainText {
    id: link
    signal clicked()
    color: mouse.pressed || activeFocus ? Theme.cream : Theme.secondary
    font { family: Theme.mono; preferShaping: false; pixelSize: 12; weight: Font.Medium; letterSpacing: 0.9 }
    property string label
    text: label.toUpperCase()
    activeFocusOnTab: true
    Keys.onPressed: (event) => ring.key(event)
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: press()
    function press() {
        AppFx.tap()
        link.clicked()
    }
    FocusRing { id: ring; radius: 2; onPressed: link.press() }
    MouseArea {
        id: mouse
        anchors.fill: parent
        anchors.margins: -8
        cursorShape: Qt.PointingHandCursor
        onClicked: link.press()
    }
}
