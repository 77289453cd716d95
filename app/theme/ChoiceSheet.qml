pragma ComponentBehavior: Bound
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
        PlainText {
            width: parent.width
            text: sheet.spec.heading || ""
            Accessible.role: Accessible.Heading
            Accessible.name: text
            color: Theme.cream
            wrapMode: Text.Wrap
            font { family: Theme.display; pixelSize: 26; weight: Font.DemiBold }
        }
        PlainText {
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
            Item {
                id: choice
                required property var modelData
                width: sheet.width
                height: childrenRect.height
                // Solid or outlined. (Repeaters of at most one: Qt 6.4's Loader refuses a bound
                // component.)
                Repeater {
                    model: choice.modelData.primary ? 1 : 0
                    SolidButton {
                        width: choice.width
                        objectName: "sheetChoice_" + choice.modelData.choice
                        text: choice.modelData.label
                        action: function() { sheet.finished(choice.modelData.choice) }
                    }
                }
                Repeater {
                    model: choice.modelData.primary ? 0 : 1
                    OutlineBtn {
                        width: choice.width
                        objectName: "sheetChoice_" + choice.modelData.choice
                        text: choice.modelData.label
                        action: function() { sheet.finished(choice.modelData.choice) }
                    }
                }
            }
        }
        PlainText {
            width: parent.width
            visible: text !== ""
            text: sheet.spec.footnote || ""
            color: Theme.faint
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font { family: Theme.mono; preferShaping: false; pixelSize: 11 }
        }
    }
}
