import QtQuick
import Zanvi

// Card on the card colour; cream, thicker border when highlighted, or a given colour.
Rectangle {
    property bool highlighted: false
    property color borderColour: highlighted ? Theme.cream : Theme.border
    radius: 10
    color: Theme.card
    border { color: borderColour; width: highlighted ? 2 : 1 }
}
