import QtQuick
import Zanvi
import "../../theme"

// A large title with a small grey subtitle.
Column {
    property string title
    property string subtitle
    spacing: 6
    PlainText {
        width: parent.width
        text: parent.title
        color: Theme.cream
        Accessible.role: Accessible.Heading
        Accessible.name: text
        wrapMode: Text.Wrap
        font { family: Theme.display; pixelSize: 30; weight: Font.Bold }
    }
    PlainText {
        objectName: "authSubtitle"
        width: parent.width
        text: parent.subtitle
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        color: Theme.secondary
        wrapMode: Text.Wrap
        font { family: Theme.body; pixelSize: 14 }
    }
}
