import QtQuick
import Zanvi
import "../../theme"

// A row's tags, {text, tone} each, wrapped as room allows.
Flow {
    property var tags: []
    spacing: 6
    Repeater {
        model: parent.tags
        Tag { text: modelData.text; tone: modelData.tone }
    }
}
