pragma Singleton
import QtQuick

// Whether a width counts as a wide window, and where every page puts its title (TopBar) and
// the column under it: one place, so a title stands at the same height and indent on every tab.
QtObject {
    function wide(width) { return width >= 760 }
    // The page column's left (and right) edge.
    function pageSide(wide) { return wide ? 40 : 18 }
    // The top bar's top edge.
    readonly property real pageTop: 16
}
