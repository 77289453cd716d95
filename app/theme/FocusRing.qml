pragma ComponentBehavior: Bound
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
    // A list view's delegate: Up and Down go by the view's index, so rows not built yet are
    // scrolled into view first; past the view's ends they fall back to `group`.
    property ListView view: null
    property int index: -1
    property bool vertical: true
    property bool horizontal: true
    // A rounded control's own `radius`, where it has one: controls are of any type.
    function radiusOf(item) { return item && item.radius !== undefined ? item.radius : 4 }
    property real radius: radiusOf(control)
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
            if (ring.vertical)
                event.accepted = ring.stepRows(event.key === Qt.Key_Down)
            return
        case Qt.Key_Left:
        case Qt.Key_Right:
            if (ring.group && ring.horizontal)
                event.accepted = KeyFocus.step(ring.control, ring.group, event.key === Qt.Key_Right)
            return
        }
    }

    // Rows made or reused out of order are put back in Tab order, once the view has placed
    // them: when a row is made (the first rows of a list too) and whenever it is reused.
    function keepListOrder() { if (ring.view) KeyFocus.keepListOrder(ring.view) }
    Component.onCompleted: keepListOrder()
    onIndexChanged: keepListOrder()
    onViewChanged: keepListOrder()

    function stepRows(forward) {
        const next = ring.index + (forward ? 1 : -1)
        if (ring.view && ring.index >= 0 && next >= 0 && next < ring.view.count) {
            ring.view.positionViewAtIndex(next, ListView.Contain)
            const item = ring.view.itemAtIndex(next)
            if (item) item.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
            return true
        }
        return ring.group ? KeyFocus.step(ring.control, ring.group, forward) : false
    }

    // Outside the control, with a dark gap, so it shows on cream buttons as well. Built only
    // while shown: every row of a list carries rings. (A repeater of at most one: Qt 6.4's
    // Loader refuses a bound component.)
    Repeater {
        model: ring.control && ring.control.activeFocus && KeyFocus.cue ? 1 : 0
        Rectangle {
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
}
