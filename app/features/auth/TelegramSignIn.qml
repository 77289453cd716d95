import QtQuick
import Zanvi
import "../../theme"

// The Telegram sign-in of a sign-in screen: the wait sheet for each poller the presenter
// hands out, and the presenter's answer when it closes.
QtObject {
    id: glue
    required property SignInPresenter presenter
    property Component sheet: Component { TelegramWaitSheet {} }
    property Connections links: Connections {
        target: glue.presenter
        function onTelegramWaiting(poller) {
            const presenter = glue.presenter
            Dialogs.showSheet(glue.sheet, { poller: poller, presenter: presenter }, function(result) {
                if (presenter) presenter.telegramClosed(result)
            })
        }
    }
}
