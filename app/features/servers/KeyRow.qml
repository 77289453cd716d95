pragma ComponentBehavior: Bound
import QtQuick
import Zanvi
import "../../theme"

// One own key: protocol tile and name, tags, host and port, what the check and the parser
// found, the selection tick, rename and delete. A delegate of the own keys' ServerListModel.
Item {
    id: row
    required property int index
    required property string serverId
    required property string code
    required property string name
    required property string host
    required property var keyTags
    required property bool noAnswer
    required property var warnings
    required property bool selected
    property bool last: false
    signal tapped()
    signal renamePressed()
    signal removePressed()
    objectName: "keyRow:" + serverId
    height: body.implicitHeight + 24
    // Tab reaches the row, Enter or Space selects it, Up and Down move along the list.
    activeFocusOnTab: true
    Keys.onPressed: (event) => ring.key(event)
    Accessible.role: Accessible.ListItem
    Accessible.name: name
    Accessible.description: host
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.onPressAction: row.tapped()
    FocusRing {
        id: ring
        radius: 0
        view: row.ListView.view as ListView
        index: row.index
        group: row.parent
        horizontal: false
        onPressed: row.tapped()
    }

    CardSlice { first: row.index === 0; last: row.last }
    // A row the list keeps for reuse is out of sight and out of the accessibility tree.
    ListView.onPooled: visible = false
    ListView.onReused: visible = true
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: row.tapped()
    }
    CodeTile {
        id: tile
        code: row.code
        size: 40
        anchors { left: parent.left; leftMargin: 16; top: parent.top; topMargin: 14 }
    }
    Column {
        id: body
        spacing: 6
        anchors {
            left: tile.right; leftMargin: 14
            right: trail.left; rightMargin: 10
            top: parent.top; topMargin: 12
        }
        PlainText {
            objectName: "keyName"
            width: parent.width
            text: row.name
            color: Theme.cream
            elide: Text.ElideRight
            font { family: Theme.body; pixelSize: 15; weight: Font.DemiBold }
        }
        Flow {
            width: parent.width
            spacing: 6
            Repeater {
                model: row.keyTags
                Tag { required property rowTag modelData; text: modelData.text; tone: modelData.tone }
            }
            PlainText {
                height: 22
                verticalAlignment: Text.AlignVCenter
                text: row.host
                color: Theme.faint
                font { family: Theme.mono; preferShaping: false; pixelSize: 10 }
            }
        }
        PlainText {
            objectName: "noAnswerNote"
            visible: row.noAnswer
            width: parent.width
            // Laid out only when shown: a hidden text still wraps its lines in every row.
            text: !row.noAnswer ? "" : L.t("Сервер не отвечает с этого интернета. Ключ рабочий у друга — значит его адрес недоступен здесь.",
                      "The server does not answer from this network. If the key works for a friend, its address is unreachable here.")
            color: Theme.secondary
            wrapMode: Text.Wrap
            font { family: Theme.body; pixelSize: 12 }
        }
        Repeater {
            model: row.warnings
            Row {
                id: warning
                required property string modelData
                objectName: "keyWarning"
                spacing: 6
                width: body.width
                Icon { id: info; name: "info"; size: 14; color: Theme.busy }
                PlainText {
                    width: parent.width - info.width - 6
                    text: warning.modelData
                    color: Theme.busy
                    wrapMode: Text.Wrap
                    font { family: Theme.body; pixelSize: 12 }
                }
            }
        }
    }
    Row {
        id: trail
        spacing: 6
        anchors { right: parent.right; rightMargin: 12; top: parent.top; topMargin: 12 }
        // Made for the selected row only: a list builds and reuses rows by the dozen. (A repeater
        // of at most one: Qt 6.4's Loader refuses a bound component.)
        Repeater {
            model: row.selected ? 1 : 0
            Icon {
                objectName: "selectedMark"
                // Made before the repeater places it: no parent yet.
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                name: "check"
                color: Theme.good
            }
        }
        SquareIconButton {
            objectName: "renameKey:" + row.serverId
            icon: "edit"
            iconSize: 18
            tooltip: L.t("Переименовать", "Rename")
            accessibleName: tooltip + " " + row.name
            onClicked: row.renamePressed()
        }
        SquareIconButton {
            objectName: "removeKey:" + row.serverId
            icon: "delete"
            iconSize: 18
            iconColor: Theme.bad
            tooltip: L.t("Удалить", "Delete")
            accessibleName: tooltip + " " + row.name
            onClicked: row.removePressed()
        }
    }
}
