import QtQuick
import Zanvi
import "../../theme"

// Waits for the sign-in to be confirmed in the Telegram bot. Closes with true when the
// session is applied, false on cancel.
Column {
    id: sheet
    objectName: "telegramSheet"
    property TelegramLoginPoller poller: null
    property SignInPresenter presenter: null
    readonly property string title: L.t("Подтвердите вход в Telegram", "Confirm sign-in in Telegram")  // names the dialog
    signal finished(var result)
    readonly property string error: poller ? poller.error : ""

    // The properties arrive after construction: polling starts with the poller.
    onPollerChanged: if (poller) poller.open()
    Component.onDestruction: if (poller) poller.close()

    Connections {
        target: sheet.poller
        function onConfirmed() { sheet.finished(true) }
    }

    SheetFrame {
        width: parent.width
        PlainText {
            width: parent.width
            text: L.t("ПОДТВЕРДИТЕ ВХОД В TELEGRAM", "CONFIRM SIGN-IN IN TELEGRAM")
            color: Theme.cream
            wrapMode: Text.Wrap
            font { family: Theme.display; pixelSize: 24; weight: Font.DemiBold }
        }
        PlainText {
            objectName: "telegramInstructions"
            width: parent.width
            text: sheet.poller ? sheet.poller.instructions : ""
            color: Theme.secondary
            wrapMode: Text.Wrap
            lineHeight: 1.2
            font { family: Theme.body; pixelSize: 15 }
        }
        Row {
            visible: sheet.error === ""
            spacing: 10
            Spinner { size: 14; anchors.verticalCenter: parent.verticalCenter }
            PlainText {
                objectName: "telegramWaiting"
                text: sheet.poller ? sheet.poller.waitingLine : ""
                color: Theme.secondary
                anchors.verticalCenter: parent.verticalCenter
                font { family: Theme.mono; preferShaping: false; pixelSize: 11; letterSpacing: 0.8 }
            }
        }
        ErrorNote {
            objectName: "telegramError"
            width: parent.width
            visible: sheet.error !== ""
            text: sheet.error
        }
        OutlineBtn {
            objectName: "telegramReopen"
            width: parent.width
            icon: "send"
            text: L.t("Открыть бота ещё раз", "Open the bot again")
            action: function() { if (sheet.presenter) sheet.presenter.openBot() }
        }
        OutlineBtn {
            objectName: "telegramCancel"
            width: parent.width
            text: L.t("Отмена", "Cancel")
            action: function() { sheet.finished(false) }
        }
    }
}
