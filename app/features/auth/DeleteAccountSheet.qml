import QtQuick
import Zanvi
import "../../theme"

// Deletes the account after the password is confirmed; closes with true once it is gone.
Column {
    id: sheet
    objectName: "deleteAccountSheet"
    readonly property string title: L.t("Удалить аккаунт?", "Delete account?")  // names the dialog
    signal finished(var result)
    readonly property DeleteAccountPresenter presenter: Presenters.deleteAccount(sheet)
    readonly property bool busy: presenter.busy

    function submit() { if (!busy) presenter.submit(password.text) }

    Connections {
        target: sheet.presenter
        function onDeleted() {
            sheet.finished(true)
            Dialogs.showSnack(L.t("Аккаунт удалён", "Account deleted"))
        }
    }

    SheetFrame {
        width: parent.width
        PlainText {
            width: parent.width
            text: L.t("Удалить аккаунт?", "Delete account?")
            color: Theme.cream
            wrapMode: Text.Wrap
            font { family: Theme.display; pixelSize: 24; weight: Font.DemiBold }
        }
        PlainText {
            width: parent.width
            text: L.t("Это необратимо: аккаунт, VPN-ключи и подписка будут удалены. Подтвердите паролем.",
                      "This cannot be undone: the account, VPN keys and subscription will be deleted. Confirm with your password.")
            color: Theme.secondary
            wrapMode: Text.Wrap
            lineHeight: 1.2
            font { family: Theme.body; pixelSize: 15 }
        }
        ErrorNote {
            objectName: "deleteError"
            width: parent.width
            visible: text !== ""
            text: sheet.presenter.error
        }
        Field {
            id: password
            objectName: "deletePasswordField"
            width: parent.width
            label: L.t("пароль", "password")
            hint: "••••••••"
            obscured: true
            autoFocus: true
            onSubmitted: sheet.submit()
        }
        Item {
            width: parent.width
            height: 52
            Row {
                anchors.right: parent.right
                spacing: 10
                OutlineBtn {
                    objectName: "deleteCancel"
                    text: L.t("Отмена", "Cancel")
                    action: sheet.busy ? null : function() { sheet.finished(false) }
                }
                SolidButton {
                    objectName: "deleteConfirm"
                    visible: !sheet.busy
                    text: L.t("Удалить", "Delete")
                    fill: Theme.bad
                    ink: Theme.cream
                    action: function() { sheet.submit() }
                }
                Item {
                    objectName: "deleteBusy"
                    visible: sheet.busy
                    width: 52; height: 52
                    Spinner { anchors.centerIn: parent; color: Theme.bad }
                }
            }
        }
    }
}
