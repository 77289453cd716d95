import QtQuick
import Zanvi
import "../../theme"

// What the keys screen shows above its keys: the title, the card that adds keys (field,
// status line, buttons), the section label with the check button, and the empty-list card.
Column {
    id: header
    // The keys screen: its presenter, its back button and whether it is embedded.
    required property KeysPresenter presenter
    property bool embedded: false
    signal backPressed()
    topPadding: AppLayout.pageTop
    bottomPadding: 12
    spacing: 12

    function submit() { header.presenter.importText(input.text) }
    Connections {
        target: header.presenter
        function onFieldFilled(text) { input.text = text }
        function onFieldCleared() { input.text = "" }
    }

    TopBar {
        width: parent.width
        title: L.t("Ключи", "Keys")
        subtitle: header.presenter.subtitle
        back: !header.embedded
        brand: true
        onBackPressed: header.backPressed()
    }

    SectionLabel { width: parent.width; text: L.t("Добавить ключ", "Add a key") }
    DarkCard {
        width: parent.width
        height: addColumn.implicitHeight + 32
        Column {
            id: addColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
            spacing: 12
            PlainText {
                width: parent.width
                objectName: "keyNote"
                text: L.t("Вставьте ссылку из любого VPN-сервиса — vless://, vmess://, trojan://, ss:// (Outline) или ссылку-подписку. За раз — до " + header.presenter.fieldLimitText + " символов. Ключ хранится только на этом устройстве.",
                          "Paste a link from any VPN service — vless://, vmess://, trojan://, ss:// (Outline) or a subscription link, up to " + header.presenter.fieldLimitText + " characters at a time. The key is stored on this device only.")
                color: Theme.secondary
                wrapMode: Text.Wrap
                font { family: Theme.body; pixelSize: 14 }
            }
            KeyInput {
                id: input
                objectName: "keyInput"
                width: parent.width
                hint: "vless://…  ss://…  https://…/sub"
                label: L.t("Добавить ключ", "Add a key")
                maxLength: header.presenter.fieldLimit
                onSubmitted: header.submit()
                onPasteRequested: (room, selection) => input.insert(header.presenter.pasteFor(room, selection))
                onOverflowed: (length) => header.presenter.fieldOverflowed(length)
            }
            PlainText {
                objectName: "keyStatus"
                visible: header.presenter.status !== ""
                width: parent.width
                text: header.presenter.status
                color: header.presenter.statusError ? Theme.errorText : Theme.good
                wrapMode: Text.Wrap
                font { family: Theme.body; pixelSize: 13 }
            }
            // Side by side; in a very narrow window the longer label needs the
            // whole width, so the buttons stack.
            Grid {
                id: buttons
                width: parent.width
                columns: width >= 480 ? 2 : 1
                spacing: 10
                readonly property real cell: columns === 2 ? (width - 10) / 2 : width
                SolidButton {
                    objectName: "keyImport"
                    width: buttons.cell
                    text: L.t("Добавить", "Add")
                    busy: header.presenter.busy
                    action: function() { header.submit() }
                }
                OutlineBtn {
                    objectName: "keyPaste"
                    width: buttons.cell
                    implicitHeight: 52
                    text: L.t("Из буфера обмена", "From clipboard")
                    action: header.presenter.busy ? null : function() { header.presenter.paste() }
                }
            }
        }
    }

    Item {
        width: parent.width
        height: Math.max(myKeys.implicitHeight, check.visible ? check.height : 0)
        SectionLabel {
            id: myKeys
            anchors { left: parent.left; right: check.visible ? check.left : parent.right
                      rightMargin: check.visible ? 12 : 0; verticalCenter: parent.verticalCenter }
            text: L.t("Мои ключи", "My keys")
        }
        OutlineBtn {
            id: check
            objectName: "keysCheck"
            visible: header.presenter.hasKeys
            implicitHeight: 38
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            text: header.presenter.checking ? L.t("Проверяю…", "Checking…") : L.t("Проверить", "Check")
            action: header.presenter.checking ? null : function() { header.presenter.check() }
        }
    }

    DarkCard {
        objectName: "keysEmpty"
        visible: !header.presenter.hasKeys
        width: parent.width
        height: emptyColumn.implicitHeight + 36
        Column {
            id: emptyColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 18 }
            spacing: 8
            PlainText {
                text: L.t("Пока пусто", "Nothing yet")
                color: Theme.cream
                font { family: Theme.display; pixelSize: 20; weight: Font.DemiBold }
            }
            PlainText {
                width: parent.width
                text: L.t("Добавленный ключ появится здесь и в списке серверов. Выберите его — и кнопка «Подключить» на главной поведёт через ваш сервер.",
                          "An added key shows up here and in the server list. Select it and the Connect button on the home screen will use your server.")
                color: Theme.secondary
                wrapMode: Text.Wrap
                font { family: Theme.body; pixelSize: 14 }
            }
        }
    }
}
