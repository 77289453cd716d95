import QtQuick
import Zanvi
import "../../theme"

// Asks for a key's new name; answers the typed text, or nothing when cancelled.
Column {
    id: sheet
    objectName: "renameSheet"
    property string name
    readonly property string title: L.t("Название ключа", "Key name")  // names the dialog
    signal finished(var result)
    spacing: 16
    onNameChanged: field.text = name

    PlainText {
        width: parent.width
        Accessible.role: Accessible.Heading
        Accessible.name: text
        text: sheet.title
        color: Theme.cream
        font { family: Theme.display; pixelSize: 24; weight: Font.DemiBold }
    }
    Field {
        id: field
        objectName: "renameField"
        width: parent.width
        label: L.t("название", "name")
        autoFocus: true
        onSubmitted: sheet.finished(field.text)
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
