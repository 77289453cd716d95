import QtQuick
import Zanvi

// A label above a text field. Obscured entry turns off smart punctuation. Tab reaches the
// field; one marked `autoFocus` takes the focus when its page, sheet or dialog opens; Enter
// emits `submitted`.
FocusScope {
    id: field
    property string label
    property alias text: input.text
    property string hint
    property bool obscured: false
    property bool autoFocus: false
    property int inputHints: Qt.ImhNone
    signal submitted()
    implicitWidth: 320
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: parent.width
        spacing: 6
        MonoLabel { text: field.label; Accessible.ignored: true }
        Rectangle {
            width: parent.width
            height: 46
            radius: 6
            color: Theme.card
            border { color: input.activeFocus ? Theme.cream : Theme.border; width: input.activeFocus ? 1.5 : 1 }
            TextInput {
                id: input
                anchors { fill: parent; leftMargin: 14; rightMargin: 14 }
                verticalAlignment: TextInput.AlignVCenter
                color: Theme.cream
                selectionColor: Theme.alpha(Theme.cream, 0.3)
                selectByMouse: true
                echoMode: field.obscured ? TextInput.Password : TextInput.Normal
                inputMethodHints: field.obscured ? (field.inputHints | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData)
                                                 : field.inputHints
                focus: true
                activeFocusOnTab: true
                clip: true
                font { family: Theme.body; pixelSize: 15 }
                onAccepted: field.submitted()
                onActiveFocusChanged: if (activeFocus) KeyFocus.reveal(field)
                Accessible.role: Accessible.EditableText
                Accessible.name: field.label
                Accessible.description: field.obscured ? "" : field.hint
                PlainText {
                    visible: input.text === "" && !input.activeFocus
                    text: field.hint
                    color: Theme.faint
                    anchors.verticalCenter: parent.verticalCenter
                    font: input.font
                    Accessible.ignored: true
                }
            }
        }
    }
}
