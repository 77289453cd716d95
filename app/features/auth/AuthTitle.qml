import QtQuick
import Zanvi
import "../../theme"

// A large title with a small grey subtitle.
Column {
    property string title
    property string subtitle
    spacing: 6
    Text {
        width: parent.width
        text: parent.title
        color: Theme.cream
        wrapMode: Text.Wrap
        font { family: Theme.display; pixelSize: 30; weight: Font.Bold }
    }
    Text {
        objectName: "authSubtitle"
        width: parent.width
        text: parent.subtitle
        color: Theme.secondary
        wrapMode: Text.Wrap
        font { family: Theme.body; pixelSize: 14 }
    }
}
