import QtQuick
import Zanvi
import "../../theme"

// One settings section: its label and a card holding its rows.
Column {
    id: card
    property string label
    default property alias rows: list.data
    spacing: 10
    SectionLabel { width: parent.width; text: card.label }
    DarkCard {
        width: parent.width
        height: list.implicitHeight
        Column {
            id: list
            width: parent.width
        }
    }
}
