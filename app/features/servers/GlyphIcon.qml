import QtQuick
import QtQuick.Shapes
import Zanvi
import "../../theme"

// Line icons the catalogue screens need beside the theme's set, on the same 24-unit grid.
Item {
    id: icon
    property string name
    property color color: Theme.cream
    property real size: 22
    implicitWidth: size
    implicitHeight: size

    readonly property var paths: ({
        "check": "M5 12.5 L10 17.5 L19 7",
        "copy": "M8 8 L20 8 L20 20 L8 20 Z M16 8 L16 4 L4 4 L4 16 L8 16",
        "edit": "M4 20 L4 16 L15 5 L19 9 L8 20 Z M13 7 L17 11",
        "delete": "M4 7 L20 7 M9 7 L9 4 L15 4 L15 7 M6 7 L7 20 L17 20 L18 7 M10 11 L10 16 M14 11 L14 16",
        "info": "M12 3 A9 9 0 1 0 12.01 3 Z M12 11 L12 17 M12 7.5 L12 8",
        "noNetwork": "M2 8.5 C7.5 3.5 16.5 3.5 22 8.5 M5.5 12 C9 9 15 9 18.5 12 M9 15.5 C10.7 14 13.3 14 15 15.5 M12 19 L12 19.2 M3 3 L21 21",
        "search": "M10.5 4 A6.5 6.5 0 1 0 10.51 4 Z M15.5 15.5 L20 20"
    })

    Shape {
        anchors.centerIn: parent
        width: 24
        height: 24
        scale: icon.size / 24
        ShapePath {
            strokeColor: icon.color
            strokeWidth: 1.8
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: icon.paths[icon.name] || "" }
        }
    }
}
