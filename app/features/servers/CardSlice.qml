import QtQuick
import Zanvi
import "../../theme"

// The part of a card behind one row: rounded on top for the first row, at the bottom for the
// last, with a divider above the others. A list view makes only the rows it shows, so each
// row draws its own piece of the card.
Item {
    id: slice
    property bool first: false
    property bool last: false
    anchors.fill: parent
    clip: true
    z: -1
    DarkCard {
        width: parent.width
        y: slice.first ? 0 : -12
        height: parent.height + (slice.first ? 0 : 12) + (slice.last ? 0 : 12)
    }
    Rectangle {
        visible: !slice.first
        x: 1
        width: parent.width - 2
        height: 1
        color: Theme.divider
    }
}
