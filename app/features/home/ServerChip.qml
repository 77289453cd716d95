import QtQuick
import Zanvi
import "../../theme"

// The server in use, or to be used: code tile, city and a subline; tapping picks another one
// (a button Tab reaches while it can pick, pressed with Enter or Space).
Rectangle {
    id: chip
    objectName: "serverChip"
    required property HomePresenter presenter
    implicitHeight: 64
    activeFocusOnTab: presenter.pickable
    Keys.onPressed: (event) => ring.key(event)
    Accessible.role: presenter.pickable ? Accessible.Button : Accessible.StaticText
    Accessible.name: presenter.chipTitle
    Accessible.description: presenter.chipSubline
    Accessible.onPressAction: open()
    function open() { if (presenter.pickable) presenter.openServers() }
    FocusRing { id: ring; onPressed: chip.open() }
    radius: 8
    color: Theme.alpha(Theme.cream, mouse.pressed ? 0.12 : 0.07)
    border { color: Theme.alpha(Theme.cream, 0.16); width: 1 }
    CodeTile {
        id: tile
        code: chip.presenter.chipCode
        size: 40
        anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
    }
    Column {
        anchors { left: tile.right; leftMargin: 12; right: expand.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
        spacing: 2
        PlainText {
            objectName: "chipTitle"
            width: parent.width
            text: chip.presenter.chipTitle
            color: Theme.cream
            elide: Text.ElideRight
            font { family: Theme.body; pixelSize: 16; weight: Font.DemiBold }
        }
        PlainText {
            objectName: "chipSubline"
            width: parent.width
            text: chip.presenter.chipSubline
            color: Theme.alpha(Theme.cream, 0.6)
            elide: Text.ElideRight
            font { family: Theme.mono; preferShaping: false; pixelSize: 10; letterSpacing: 0.8 }
        }
    }
    Icon {
        id: expand
        visible: chip.presenter.pickable
        name: "expand"
        size: 18
        anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: chip.presenter.pickable
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: chip.open()
    }
}
