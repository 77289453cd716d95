import QtQuick
import Zanvi

// Limits a page's width (720 or 980) in a wide window, aligned top left.
Item {
    id: column
    property real maxWidth: 720
    default property alias content: inner.data
    implicitHeight: inner.childrenRect.height
    Item {
        id: inner
        width: AppLayout.wide(Window.width) ? Math.min(column.width, column.maxWidth) : column.width
        height: column.height
    }
}
