import QtQuick
import Zanvi

// The keyboard side of a control: a cream ring around it while it has the keyboard focus, and
// the keys it passes on with `Keys.onPressed: (event) => ring.key(event)` — Enter and Space
// press it (the same feedback and action as a click), the arrows step through `group`.
Item {
    id: ring
    property Item control: parent
    // Arrows move the focus to the previous or next control of the same kind inside it.
    property Item group: null
    property bool vertical: true
    property bool horizontal: true
    property real radius: control && control.radius !== undefined ? control.radius : 4
    signal pressed()
    anchors.fill: parent
    z: 100

    function key(event) {
        if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
            return
        switch (event.key) {
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_Space:
            event.accepted = true
            if (!event.isAutoRepeat) ring.pressed()
            return
        case Qt.Key_Up:
        case Qt.Key_Down:
            if (ring.group && ring.vertical)
                event.accepted = KeyFocus.step(ring.control, ring.group, event.key === Qt.Key_Down)
            return
        case Qt.Key_Left:
        case Qt.Key_Right:
            if (ring.group && ring.horizontal)
                event.accepted = KeyFocus.step(ring.control, ring.group, event.key === Qt.Key_Right)
            return
        }
    }

    Connections {
        target: ring.control
        function onActiveFocusChanged() { if (ring.control.activeFocus) KeyFocus.reveal(ring.control) }
    }

    // Outside the control, with a dark gap, so it shows on cream buttons as well.
    Rectangle {
        visible: ring.control && ring.control.activeFocus && KeyFocus.cue
        anchors { fill: parent; margins: -4 }
        radius: ring.radius + 4
        color: "transparent"
        border { color: Theme.cream; width: 2 }
        Rectangle {
            anchors { fill: parent; margins: 2 }
            radius: ring.radius + 2
            color: "transparent"
            border { color: Theme.background; width: 1 }
        }
    }
}
