import QtQuick
import Zanvi

// Draws a sheet the logic describes: heading, text, a button per choice, a small footnote.
Column {
    id: sheet
    objectName: "choiceSheet"
    property var spec: ({})
    readonly property string title: spec.heading || ""  // names the dialog for screen readers
    signal finished(var result)
    spacing: 14
    SheetFrame {
        width: parent.width
        Text {
            width: parent.width
            text: sheet.spec.heading || ""
            Accessible.role: Accessible.Heading
            Accessible.name: text
            color: Theme.cream
            wrapMode: Text.Wrap
            font { family: Theme.display; pixelSize: 26; weight: Font.DemiBold }
        }
        Text {
            width: parent.width
            visible: text !== ""
            text: sheet.spec.text || ""
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: Theme.secondary
            wrapMode: Text.Wrap
            font { family: Theme.body; pixelSize: 15 }
            lineHeight: 1.2
        }
        Item { width: 1; height: 4 }
        Repeater {
            model: sheet.spec.buttons || []
            Loader {
                width: sheet.width
                sourceComponent: modelData.primary ? solid : outline
                property var button: modelData
            }
        }
        Text {
            width: parent.width
            visible: text !== ""
            text: sheet.spec.footnote || ""
            color: Theme.faint
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font { family: Theme.mono; preferShaping: false; pixelSize: 11 }
        }
    }
    Component {
        id: solid
        SolidButton {
            objectName: "sheetChoice_" + button.choice
            text: button.label
            action: function() { sheet.finished(button.choice) }
        }
    }
    Component {
        id: outline
        OutlineBtn {
            objectName: "sheetChoice_" + button.choice
            text: button.label
            action: function() { sheet.finished(button.choice) }
        }
    }
}
