pragma ComponentBehavior: Bound
import QtQuick
import Zanvi
import "../../theme"

// One catalogue entry: code tile, name, audience, tags, the selection tick and, for network
// servers, the key button. A delegate of a ServerListModel (through its search filter).
Item {
    id: row
    required property int index
    required property string serverId
    required property string code
    required property bool real
    required property string label
    required property string audience
    required property var tags
    required property bool selected
    required property bool showKey
    property bool last: false
    signal tapped()
    signal keyPressed()
    objectName: "serverRow:" + serverId
    height: Math.max(68, texts.implicitHeight + 24)
    // Tab reaches the row, Enter or Space selects it, Up and Down move along the list.
    activeFocusOnTab: true
    Keys.onPressed: (event) => ring.key(event)
    Accessible.role: Accessible.ListItem
    Accessible.name: label
    Accessible.description: audience
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.onPressAction: row.tapped()
    FocusRing {
        id: ring
        radius: 0
        view: row.ListView.view as ListView
        index: row.index
        group: row.ListView.view ? row.ListView.view.contentItem : row.parent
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
        color: row.real ? Theme.alpha(Theme.cream, 0.1) : Theme.background
        opacity: row.real ? 1 : 0.45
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
        PlainText {
            width: parent.width
            text: row.label
            color: Theme.cream
            elide: Text.ElideRight
            font { family: Theme.body; pixelSize: 15; weight: Font.DemiBold }
        }
        PlainText {
            visible: text !== ""
            width: parent.width
            text: row.audience
            color: Theme.secondary
            elide: Text.ElideRight
            font { family: Theme.body; pixelSize: 12 }
        }
        RowTags { width: parent.width; tags: row.tags }
    }
    Row {
        id: trail
        spacing: 10
        anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
        // Made only where they show: a list builds and reuses rows by the dozen. (Repeaters of
        // at most one: Qt 6.4's Loader refuses a bound component.)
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
        Repeater {
            model: row.showKey ? 1 : 0
            SquareIconButton {
                objectName: "showKey:" + row.serverId
                icon: "key"
                tooltip: L.t("Показать ключ", "Show key")
                onClicked: row.keyPressed()
            }
        }
    }
}
