import QtQuick
import Zanvi
import QtQuick.Shapes

// A line icon on a 24-unit grid (outlines in IconPaths); `filled` fills its closed outlines.
Item {
    id: icon
    property string name
    property bool filled: false
    property color color: Theme.cream
    property real size: 22
    implicitWidth: size
    implicitHeight: size

    Shape {
        anchors.centerIn: parent
        width: 24
        height: 24
        scale: icon.size / 24
        ShapePath {
            strokeColor: icon.color
            strokeWidth: 1.8
            fillColor: icon.filled ? icon.color : "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: IconPaths.of(icon.name) }
        }
    }
}
