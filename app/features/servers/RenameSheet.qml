import QtQuick
import Zanvi
import "../../theme"

// Asks for a key's new name; answers the typed text, or nothing when cancelled.
Column {
    id: sheet
    objectName: "renameSheet"
    property string name
    signal finished(var result)
    spacing: 16
    onNameChanged: field.text = name

    Text {
        width: parent.width
        text: L.t("Название ключа", "Key name")
        color: Theme.cream
        font { family: Theme.display; pixelSize: 24; weight: Font.DemiBold }
    }
    // The theme's Field cannot be built on this Qt (its Column sets a read-only implicitWidth),
    // so the same label-over-box look is drawn here.
    Column {
        objectName: "renameField"
        property alias text: field.text
        width: parent.width
        spacing: 6
        MonoLabel { text: L.t("название", "name") }
        Rectangle {
            width: parent.width
            height: 46
            radius: 6
            color: Theme.card
            border { color: field.activeFocus ? Theme.cream : Theme.border; width: 1 }
            TextInput {
                id: field
                anchors { fill: parent; leftMargin: 14; rightMargin: 14 }
                verticalAlignment: TextInput.AlignVCenter
                color: Theme.cream
                selectionColor: Theme.alpha(Theme.cream, 0.3)
                focus: true
                clip: true
                font { family: Theme.body; pixelSize: 15 }
                onAccepted: sheet.finished(field.text)
            }
        }
    }
    Row {
        anchors.right: parent.right
        spacing: 10
        OutlineBtn {
            objectName: "renameCancel"
            text: L.t("Отмена", "Cancel")
            action: function() { sheet.finished(undefined) }
        }
        SolidButton {
            objectName: "renameSave"
            text: L.t("Сохранить", "Save")
            action: function() { sheet.finished(field.text) }
        }
    }
}
