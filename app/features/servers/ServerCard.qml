import QtQuick
import Zanvi
import "../../theme"

// A card of catalogue rows with dividers between them.
DarkCard {
    id: card
    property var rows: []
    signal rowTapped(string id)
    signal keyPressed(var entry)
    implicitHeight: list.implicitHeight
    height: implicitHeight
    Column {
        id: list
        width: parent.width
        Repeater {
            model: card.rows
            Column {
                width: list.width
                Rectangle {
                    visible: index > 0
                    width: parent.width; height: 1
                    color: Theme.divider
                }
                ServerRow {
                    width: parent.width
                    entry: modelData
                    onTapped: card.rowTapped(modelData.id)
                    onKeyPressed: card.keyPressed(modelData)
                }
            }
        }
    }
}
