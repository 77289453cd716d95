import QtQuick
import Zanvi
import "../../theme"

// One catalogue entry: code tile, name, audience, tags, the selection tick and, for network
// servers, the key button.
Item {
    id: row
    property var entry: ({})
    readonly property bool selected: entry.selected === true
    signal tapped()
    signal keyPressed()
    objectName: "serverRow:" + entry.id
    implicitHeight: Math.max(68, texts.implicitHeight + 24)

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: row.tapped()
    }
    CodeTile {
        id: tile
        code: row.entry.code || ""
        size: 40
        color: row.entry.real ? Theme.alpha(Theme.cream, 0.1) : Theme.background
        opacity: row.entry.real ? 1 : 0.45
        anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
    }
    Column {
        id: texts
        spacing: 4
        anchors {
            left: tile.right; leftMargin: 14
            right: trail.left; rightMargin: 10
            verticalCenter: parent.verticalCenter
        }
        Text {
            width: parent.width
            text: row.entry.label || ""
            color: Theme.cream
            elide: Text.ElideRight
            font { family: Theme.body; pixelSize: 15; weight: Font.DemiBold }
        }
        Text {
            visible: text !== ""
            width: parent.width
            text: row.entry.audience || ""
            color: Theme.secondary
            elide: Text.ElideRight
            font { family: Theme.body; pixelSize: 12 }
        }
        RowTags { width: parent.width; tags: row.entry.tags || [] }
    }
    Row {
        id: trail
        spacing: 10
        anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
        Icon {
            objectName: "selectedMark"
            visible: row.selected
            name: "check"
            color: Theme.good
            anchors.verticalCenter: parent.verticalCenter
        }
        SquareIconButton {
            objectName: "showKey:" + row.entry.id
            visible: row.entry.showKey === true
            icon: "key"
            tooltip: L.t("Показать ключ", "Show key")
            onClicked: row.keyPressed()
        }
    }
}
