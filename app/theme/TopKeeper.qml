import QtQuick

// Keeps a list view at its top while its header settles: the header's texts are laid out at
// the view's width after the first rows are placed, and a header that grows then would push
// its own top out of sight. A view scrolled away from its top stays where it is.
QtObject {
    id: keeper
    required property ListView view
    // How far the view is scrolled from its top, as of its last move.
    property real fromTop: 0
    // The origin moved while the view was at its top. The view is in the middle of placing its
    // items then, and moves its content a little itself: it is put back on the next turn.
    property bool wasAtTop: false
    property Timer later: Timer {
        interval: 0
        onTriggered: {
            if (keeper.wasAtTop) keeper.view.positionViewAtBeginning()
            keeper.wasAtTop = false
        }
    }
    property Connections watch: Connections {
        target: keeper.view
        function onContentYChanged() { keeper.fromTop = keeper.view.contentY - keeper.view.originY }
        function onOriginYChanged() {
            if (keeper.fromTop < 1 || keeper.wasAtTop) {
                keeper.wasAtTop = true
                keeper.later.restart()
            }
        }
    }
}
