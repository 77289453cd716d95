import QtQuick
import Zanvi

// Equal segments in a row, the selected one cream; a tap on another one selects it.
Rectangle {
    id: toggle
    property var labels: []
    property int index: 0
    property var action: null
    implicitHeight: 36
    implicitWidth: 240
    radius: 6
    color: "transparent"
    border { color: Theme.border; width: 1 }
    Row {
        anchors.fill: parent
        anchors.margins: 3
        Repeater {
            model: toggle.labels
            Rectangle {
                width: (toggle.width - 6) / toggle.labels.length
                height: toggle.height - 6
                radius: 4
                color: index === toggle.index ? Theme.cream : "transparent"
                Text {
                    anchors.centerIn: parent
                    text: modelData.toUpperCase()
                    color: index === toggle.index ? Theme.background : Theme.secondary
                    font { family: Theme.mono; preferShaping: false; pixelSize: 11; weight: Font.Medium; letterSpacing: 0.9 }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        if (index !== toggle.index && toggle.action) {
                            AppFx.select()
                            toggle.action(index)
                        }
                    }
                }
            }
        }
    }
}
