import QtQuick
import Zanvi
import "../../theme"

// A one-line search box with a magnifier and a hint. Escape clears it; in an empty box it
// leaves for what follows in the Tab order (the results).
Rectangle {
    id: box
    property alias text: input.text
    property string hint
    implicitHeight: 46
    radius: 6
    color: Theme.card
    border { color: input.activeFocus ? Theme.cream : Theme.border; width: 1 }
    Icon {
        id: glass
        name: "search"
        size: 18
        color: Theme.secondary
        anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
    }
    TextInput {
        id: input
        anchors { left: glass.right; leftMargin: 10; right: parent.right; rightMargin: 14
                  top: parent.top; bottom: parent.bottom }
        verticalAlignment: TextInput.AlignVCenter
        color: Theme.cream
        selectionColor: Theme.alpha(Theme.cream, 0.3)
        inputMethodHints: Qt.ImhNoPredictiveText
        clip: true
        activeFocusOnTab: true
        Accessible.role: Accessible.EditableText
        Accessible.name: box.hint
        Accessible.searchEdit: true
        font { family: Theme.body; pixelSize: 15 }
        // The window's own Escape (closing a sheet or page) waits until the box is left.
        Keys.onShortcutOverride: (event) => {
            if (event.key === Qt.Key_Escape && event.modifiers === Qt.NoModifier) event.accepted = true
        }
        Keys.onEscapePressed: (event) => {
            event.accepted = true
            if (input.text !== "") input.text = ""
            else input.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
        }
        PlainText {
            visible: input.text === ""
            Accessible.ignored: true
            text: box.hint
            color: Theme.faint
            anchors.verticalCenter: parent.verticalCenter
            font: input.font
        }
    }
}
