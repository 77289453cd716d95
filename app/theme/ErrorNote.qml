import QtQuick
import Zanvi

// Full-width note in error colours. An alert to screen readers, so that the error is spoken
// when it shows, not only drawn.
Rectangle {
    property string text
    implicitHeight: note.implicitHeight + 20
    implicitWidth: 320
    radius: 6
    color: Theme.errorFill
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text
    Accessible.ignored: !visible || text === ""
    PlainText {
        id: note
        anchors { fill: parent; margins: 10 }
        text: parent.text
        color: Theme.errorText
        wrapMode: Text.Wrap
        font { family: Theme.body; pixelSize: 14 }
    }
}
