import QtQuick
import Zanvi
import "../../theme"

// The user's own share links: add (typed, pasted or from a subscription), check, rename,
// remove and select them. A tab of the wide shell, or a page pushed from the servers screen.
Rectangle {
    id: page
    objectName: "keysScreen"
    property bool back: false
    property bool wide: false
    readonly property bool embedded: !back
    signal backPressed()
    color: Theme.background
    readonly property QtObject presenter: AppRoot.createPresenter("keys", page)

    // The keys are checked once the screen is shown and its first frame is out.
    Component.onCompleted: if (visible) firstFrame.start()
    onVisibleChanged: if (visible) firstFrame.restart()
    Timer { id: firstFrame; interval: 0; onTriggered: if (page.visible) page.presenter.check() }

    Connections {
        target: page.presenter
        function onFieldFilled(text) { input.text = text }
        function onFieldCleared() { input.text = "" }
    }

    Component { id: renameSheet; RenameSheet {} }
    // Answers that arrive after the screen has gone change nothing.
    function live() { return page.presenter !== null && typeof page.presenter.rename === "function" }
    function rename(entry) {
        const id = entry.id
        Dialogs.showSheet(renameSheet, { name: entry.name }, function(result) {
            if (result !== undefined && page.live()) page.presenter.rename(id, String(result))
        })
    }
    function remove(entry) {
        const id = entry.id
        Dialogs.confirmAction(L.t("Удалить ключ?", "Remove the key?"), page.presenter.removeQuestion(id),
                              L.t("Удалить", "Remove"), function(confirmed) {
            if (confirmed && page.live()) page.presenter.remove(id)
        })
    }
    function submit() { page.presenter.importText(input.text) }

    Flickable {
        id: flick
        objectName: "keysList"
        anchors.fill: parent
        contentHeight: content.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ContentColumn {
            x: page.wide ? 40 : 18
            y: 16
            width: flick.width - 2 * x
            height: content.implicitHeight
            Column {
                id: content
                width: parent.width
                spacing: 12

                TopBar {
                    width: parent.width
                    title: L.t("Ключи", "Keys")
                    subtitle: page.presenter.subtitle
                    back: !page.embedded
                    brand: true
                    onBackPressed: page.backPressed()
                }

                SectionLabel { width: parent.width; text: L.t("Добавить ключ", "Add a key") }
                DarkCard {
                    width: parent.width
                    height: addColumn.implicitHeight + 32
                    Column {
                        id: addColumn
                        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
                        spacing: 12
                        Text {
                            width: parent.width
                            text: L.t("Вставьте ссылку из любого VPN-сервиса — vless://, vmess://, trojan://, ss:// (Outline) или ссылку-подписку. Ключ хранится только на этом устройстве.",
                                      "Paste a link from any VPN service — vless://, vmess://, trojan://, ss:// (Outline) or a subscription link. The key is stored on this device only.")
                            color: Theme.secondary
                            wrapMode: Text.Wrap
                            font { family: Theme.body; pixelSize: 14 }
                        }
                        KeyInput {
                            id: input
                            objectName: "keyInput"
                            width: parent.width
                            hint: "vless://…  ss://…  https://…/sub"
                            onSubmitted: page.submit()
                        }
                        Text {
                            objectName: "keyStatus"
                            visible: page.presenter.status !== ""
                            width: parent.width
                            text: page.presenter.status
                            color: page.presenter.statusError ? Theme.errorText : Theme.good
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
                                busy: page.presenter.busy
                                action: function() { page.submit() }
                            }
                            OutlineBtn {
                                objectName: "keyPaste"
                                width: buttons.cell
                                implicitHeight: 52
                                text: L.t("Из буфера обмена", "From clipboard")
                                action: page.presenter.busy ? null : function() { page.presenter.paste() }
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
                        visible: page.presenter.hasKeys
                        implicitHeight: 38
                        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                        text: page.presenter.checking ? L.t("Проверяю…", "Checking…") : L.t("Проверить", "Check")
                        action: page.presenter.checking ? null : function() { page.presenter.check() }
                    }
                }

                DarkCard {
                    objectName: "keysEmpty"
                    visible: !page.presenter.hasKeys
                    width: parent.width
                    height: emptyColumn.implicitHeight + 36
                    Column {
                        id: emptyColumn
                        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 18 }
                        spacing: 8
                        Text {
                            text: L.t("Пока пусто", "Nothing yet")
                            color: Theme.cream
                            font { family: Theme.display; pixelSize: 20; weight: Font.DemiBold }
                        }
                        Text {
                            width: parent.width
                            text: L.t("Добавленный ключ появится здесь и в списке серверов. Выберите его — и кнопка «Подключить» на главной поведёт через ваш сервер.",
                                      "An added key shows up here and in the server list. Select it and the Connect button on the home screen will use your server.")
                            color: Theme.secondary
                            wrapMode: Text.Wrap
                            font { family: Theme.body; pixelSize: 14 }
                        }
                    }
                }

                DarkCard {
                    objectName: "keysCard"
                    visible: page.presenter.hasKeys
                    width: parent.width
                    height: keyRows.implicitHeight
                    Column {
                        id: keyRows
                        width: parent.width
                        Repeater {
                            model: page.presenter.rows
                            Column {
                                width: keyRows.width
                                Rectangle {
                                    visible: index > 0
                                    width: parent.width; height: 1
                                    color: Theme.divider
                                }
                                KeyRow {
                                    width: parent.width
                                    entry: modelData
                                    onTapped: page.presenter.select(modelData.id)
                                    onRenamePressed: page.rename(modelData)
                                    onRemovePressed: page.remove(modelData)
                                }
                            }
                        }
                    }
                }
                OutlineBtn {
                    objectName: "keysHome"
                    visible: page.presenter.hasKeys
                    width: parent.width
                    icon: "home"
                    text: L.t("На главную — подключить", "Home — connect")
                    action: function() {
                        page.presenter.goHome()
                        // A pushed page would hide the home tab it switched to.
                        if (!page.embedded) page.backPressed()
                    }
                }
            }
        }
    }
}
