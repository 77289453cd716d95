pragma ComponentBehavior: Bound
import QtQuick
import Zanvi
import "../../theme"

// What the servers screen lists below the own keys: the Zanvi network (with the retry card
// when the list did not refresh) and the demo servers with their note. Both are short.
Column {
    id: footer
    // The servers screen's presenter; a row's key button asks the screen for its link sheet.
    required property ServersPresenter presenter
    signal showKey(var entry)
    topPadding: 12
    bottomPadding: 40
    spacing: 12

    SectionLabel { width: parent.width; text: L.t("Сеть Zanvi", "Zanvi network") }
    DarkCard {
        objectName: "retryCard"
        visible: footer.presenter.refreshError !== ""
        width: parent.width
        height: 68
        Icon {
            id: offline
            name: "noNetwork"
            color: Theme.secondary
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
        }
        PlainText {
            anchors { left: offline.right; leftMargin: 12; right: retry.left; rightMargin: 12
                      verticalCenter: parent.verticalCenter }
            text: L.t("Список не обновился — показан сохранённый",
                      "List not refreshed — showing the saved one")
            color: Theme.secondary
            wrapMode: Text.Wrap
            font { family: Theme.body; pixelSize: 14 }
        }
        OutlineBtn {
            id: retry
            objectName: "retryButton"
            implicitHeight: 40
            anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
            text: L.t("Повторить", "Retry")
            action: footer.presenter.loading ? null : function() { footer.presenter.refresh() }
        }
    }
    Column {
        objectName: "networkCard"
        width: parent.width
        Repeater {
            model: footer.presenter.networkRows
            ServerRow {
                width: footer.width
                last: index === footer.presenter.networkRows.count - 1
                onTapped: footer.presenter.select(serverId)
                onKeyPressed: footer.showKey({ id: serverId, code: code, label: label })
            }
        }
    }
    PlainText {
        objectName: "networkEmpty"
        visible: footer.presenter.networkRows.count === 0
        width: parent.width
        text: L.t("Ничего не найдено", "Nothing found")
        color: Theme.secondary
        font { family: Theme.body; pixelSize: 14 }
    }

    SectionLabel { width: parent.width; text: L.t("Скоро", "Coming soon") }
    Column {
        objectName: "demoCard"
        width: parent.width
        opacity: 0.6
        Repeater {
            model: footer.presenter.demoRows
            ServerRow {
                width: footer.width
                last: index === footer.presenter.demoRows.count - 1
                onTapped: footer.presenter.select(serverId)
            }
        }
    }
    PlainText {
        width: parent.width
        text: L.t("Серверы «скоро» — демо: подключение к ним имитируется, трафик устройства не меняется. Настоящая защита — только на серверах сети Zanvi.",
                  "“Coming soon” servers are a demo: the connection is simulated and the device traffic is not changed. Real protection is only on Zanvi network servers.")
        color: Theme.faint
        wrapMode: Text.Wrap
        font { family: Theme.body; pixelSize: 12 }
    }
}
