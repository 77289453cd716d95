import QtQuick
import Zanvi
import "../../theme"

// A monospaced input of 2 to 5 lines for pasted links; Enter submits, Shift+Enter breaks the line,
// Tab moves on. It holds at most `maxLength` characters: a text edit lays out and draws a
// paragraph whole on every change, so one pasted line of megabytes would hold the window for
// seconds and take gigabytes. A paste that would not fit is never inserted.
Rectangle {
    id: box
    property alias text: edit.text
    property string hint
    property string label  // its name for screen readers
    property int maxLength: 50000
    signal submitted()
    // A paste asks for its text (`selection`: a middle click's), given the room left; the answer
    // goes to `insert`.
    signal pasteRequested(int room, bool selection)
    // The field would have held `length` characters; it keeps at most `maxLength`.
    signal overflowed(int length)
    function room() { return maxLength - edit.length + (edit.selectionEnd - edit.selectionStart) }
    // Replaces the selection with `text`, as a paste does.
    function insert(text) {
        if (text === "") return
        edit.remove(edit.selectionStart, edit.selectionEnd)
        edit.insert(edit.cursorPosition, text)
    }
    readonly property real lineHeight: edit.font.pixelSize * 1.45
    implicitHeight: Math.max(2 * lineHeight, Math.min(5 * lineHeight, edit.contentHeight)) + 24
    radius: 6
    color: Theme.background
    border { color: edit.activeFocus ? Theme.cream : Theme.border; width: 1 }
    Flickable {
        id: flick
        anchors { fill: parent; margins: 12 }
        contentWidth: width
        contentHeight: edit.contentHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        TextEdit {
            id: edit
            objectName: "keyInputEdit"
            width: flick.width
            wrapMode: TextEdit.WrapAnywhere
            color: Theme.cream
            selectionColor: Theme.alpha(Theme.cream, 0.3)
            selectByMouse: true
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhPreferLatin
            activeFocusOnTab: true
            Accessible.role: Accessible.EditableText
            Accessible.name: box.label
            Accessible.description: box.hint
            Accessible.multiLine: true
            font { family: Theme.mono; preferShaping: false; pixelSize: 13 }
            // Whatever else brings text in (an input method, a drop) is cut back to the limit.
            onLengthChanged: {
                if (length <= box.maxLength) return
                const total = length
                remove(box.maxLength, length)
                box.overflowed(total)
            }
            Keys.onPressed: (event) => {
                if (!event.matches(StandardKey.Paste)) return
                event.accepted = true
                box.pasteRequested(box.room(), false)
            }
            // The middle click's paste of the selection goes through the same check.
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.MiddleButton
                onClicked: (mouse) => {
                    edit.forceActiveFocus(Qt.MouseFocusReason)
                    edit.deselect()
                    edit.cursorPosition = edit.positionAt(mouse.x, mouse.y)
                    box.pasteRequested(box.room(), true)
                }
            }
            onCursorRectangleChanged: {
                if (cursorRectangle.y < flick.contentY) flick.contentY = cursorRectangle.y
                else if (cursorRectangle.y + cursorRectangle.height > flick.contentY + flick.height)
                    flick.contentY = cursorRectangle.y + cursorRectangle.height - flick.height
            }
            Keys.onReturnPressed: (event) => {
                if (event.modifiers & Qt.ShiftModifier) {
                    event.accepted = false
                    return
                }
                event.accepted = true
                box.submitted()
            }
            Keys.onEnterPressed: (event) => { event.accepted = true; box.submitted() }
            // Tab moves on to the next control instead of typing a tab into the link.
            Keys.onTabPressed: (event) => {
                event.accepted = true
                edit.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
            }
            Keys.onBacktabPressed: (event) => {
                event.accepted = true
                edit.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
            }
            PlainText {
                visible: edit.text === ""
                Accessible.ignored: true
                text: box.hint
                color: Theme.faint
                font: edit.font
            }
        }
    }
}
