import QtQuick
import Zanvi
import "../../theme"

// A row's tags (rowTag records), wrapped as room allows.
Flow {
    id: flow
    property var tags: []
    spacing: 6
    Repeater {
        model: flow.tags
        Tag { required property rowTag modelData; text: modelData.text; tone: modelData.tone }
    }
}
