import QtQuick
import Zanvi

// A sheet's content; in a narrow window a drag handle on top. The space below grows with the
// on-screen keyboard.
Column {
    id: frame
    default property alias content: body.data
    property bool narrow: !AppLayout.wide(Window.width)
    spacing: 0
    Item {
        visible: frame.narrow
        width: parent.width
        height: 20
        Rectangle {
            anchors.centerIn: parent
            width: 36; height: 4; radius: 2
            color: Theme.border
        }
    }
    Column { id: body; width: parent.width; spacing: 12 }
    // The on-screen keyboard's height while it shows (Qt.inputMethod is typed only as an object).
    function keyboardHeight(method) { return method.visible ? method.keyboardRectangle.height : 0 }
    Item { width: 1; height: frame.keyboardHeight(Qt.inputMethod) }
}
