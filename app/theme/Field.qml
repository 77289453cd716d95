import QtQuick
import Zanvi

// A label above a text field. Obscured entry turns off smart punctuation.
Column {
    id: field
    property string label
    property alias text: input.text
    property string hint
    property bool obscured: false
    property bool autoFocus: false
    property int inputHints: Qt.ImhNone
    signal submitted()
    spacing: 6
    MonoLabel { text: field.label }
    Rectangle {
        // A Column's own implicit width is read-only: the field's default width comes from here.
        implicitWidth: 320
        width: parent.width
        height: 46
        radius: 6
        color: Theme.card
        border { color: input.activeFocus ? Theme.cream : Theme.border; width: 1 }
        TextInput {
            id: input
            anchors { fill: parent; leftMargin: 14; rightMargin: 14 }
            verticalAlignment: TextInput.AlignVCenter
            color: Theme.cream
            selectionColor: Theme.alpha(Theme.cream, 0.3)
            echoMode: field.obscured ? TextInput.Password : TextInput.Normal
            inputMethodHints: field.obscured ? (field.inputHints | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData)
                                             : field.inputHints
            focus: field.autoFocus
            clip: true
            font { family: Theme.body; pixelSize: 15 }
            onAccepted: field.submitted()
            Text {
                visible: input.text === "" && !input.activeFocus
                text: field.hint
                color: Theme.faint
                anchors.verticalCenter: parent.verticalCenter
                font: input.font
            }
        }
    }
}
