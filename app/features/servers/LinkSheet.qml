import QtQuick
import Zanvi
import "../../theme"

// A network server's share link for other VPN clients: copy it or open its subscription page.
Column {
    id: sheet
    objectName: "linkSheet"
    property var entry: null
    readonly property string title: entry ? entry.label : ""  // names the dialog
    signal finished(var result)
    readonly property ServerLinkPresenter presenter: Presenters.serverLink(sheet)
    spacing: 14
    onEntryChanged: if (entry) presenter.load(entry.id)

    Row {
        spacing: 12
        width: parent.width
        CodeTile { id: tile; code: sheet.entry ? sheet.entry.code : ""; size: 40 }
        PlainText {
            width: parent.width - tile.width - vless.width - 24
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.Heading
            Accessible.name: text
            text: sheet.title
            color: Theme.cream
            elide: Text.ElideRight
            font { family: Theme.display; pixelSize: 22; weight: Font.DemiBold }
        }
        Tag { id: vless; text: "vless"; anchors.verticalCenter: parent.verticalCenter }
    }
    PlainText {
        width: parent.width
        text: L.t("Ключ для сторонних клиентов: Happ, v2rayNG, Hiddify, Streisand.",
                  "Key for third-party clients: Happ, v2rayNG, Hiddify, Streisand.")
        color: Theme.secondary
        wrapMode: Text.Wrap
        font { family: Theme.body; pixelSize: 14 }
    }
    ErrorNote {
        objectName: "linkError"
        width: parent.width
        visible: sheet.presenter.state === ServerLinkPresenter.SignedOut || sheet.presenter.state === ServerLinkPresenter.Failed
        text: sheet.presenter.error
    }
    Spinner {
        objectName: "linkSpinner"
        visible: sheet.presenter.state === ServerLinkPresenter.Loading
        size: 24
        anchors.horizontalCenter: parent.horizontalCenter
    }
    Column {
        width: parent.width
        spacing: 12
        visible: sheet.presenter.state === ServerLinkPresenter.Ready
        Rectangle {
            width: parent.width
            height: Math.min(linkText.contentHeight, linkText.font.pixelSize * 1.45 * 4) + 20
            radius: 6
            color: Theme.background
            border { color: Theme.border; width: 1 }
            clip: true
            TextEdit {
                id: linkText
                objectName: "linkText"
                anchors { fill: parent; margins: 10 }
                text: sheet.presenter.link
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                color: Theme.cream
                selectionColor: Theme.alpha(Theme.cream, 0.3)
                font { family: Theme.mono; preferShaping: false; pixelSize: 12 }
            }
        }
        SolidButton {
            objectName: "linkCopy"
            width: parent.width
            text: sheet.presenter.copied ? L.t("Скопировано", "Copied") : L.t("Скопировать ссылку", "Copy link")
            icon: sheet.presenter.copied ? "check" : ""
            action: function() { sheet.presenter.copy() }
        }
        OutlineBtn {
            objectName: "linkSubscription"
            width: parent.width
            visible: sheet.presenter.subscriptionUrl !== ""
            text: L.t("Страница подписки с QR", "Subscription page with QR")
            icon: "northEast"
            action: function() { sheet.presenter.openSubscription() }
        }
        PlainText {
            width: parent.width
            text: L.t("Happ → «Добавить конфигурацию» → «Импорт по ссылке» и вставьте скопированное.",
                      "Happ → “Add configuration” → “Import from link” and paste what you copied.")
            color: Theme.secondary
            wrapMode: Text.Wrap
            font { family: Theme.body; pixelSize: 13 }
        }
    }
}
