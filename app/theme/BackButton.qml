import QtQuick
import Zanvi

// The back control of a page: an arrow and "Back"; Tab reaches it, Enter and Space press it.
Item {
    id: back
    property real iconSize: 16
    signal clicked()
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    activeFocusOnTab: true
    Keys.onPressed: (event) => ring.key(event)
    Accessible.role: Accessible.Button
    Accessible.name: L.t("Назад", "Back")
    Accessible.onPressAction: back.clicked()

    FocusRing { id: ring; radius: 2; onPressed: back.clicked() }
    Row {
        id: row
        spacing: 4
        Icon { name: "back"; size: back.iconSize; color: Theme.secondary; anchors.verticalCenter: parent.verticalCenter }
        PlainText {
            text: L.t("Назад", "Back")
            color: Theme.secondary
            anchors.verticalCenter: parent.verticalCenter
            font { family: Theme.mono; preferShaping: false; pixelSize: 12 }
        }
    }
    MouseArea {
        anchors.fill: parent
        anchors.margins: -8
        cursorShape: Qt.PointingHandCursor
        onClicked: back.clicked()
    }
}
