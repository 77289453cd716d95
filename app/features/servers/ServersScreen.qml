import QtQuick
import Zanvi
import "../../theme"

// Tab 1: the user's own keys, the Zanvi network and the demo servers; search, select, refresh,
// and each network server's key for other clients.
Rectangle {
    id: page
    objectName: "serversScreen"
    property bool back: false
    property bool wide: false
    signal backPressed()
    color: Theme.background
    readonly property QtObject presenter: AppRoot.createPresenter("servers", page)

    // The latency probe runs once the tab is shown and its first frame is out.
    Component.onCompleted: if (visible) firstFrame.start()
    onVisibleChanged: if (visible) firstFrame.restart()
    Timer { id: firstFrame; interval: 0; onTriggered: if (page.visible) page.presenter.opened() }

    Component { id: linkSheet; LinkSheet {} }
    function showKey(entry) {
        AppFx.tap()
        Dialogs.showSheet(linkSheet, { entry: entry })
    }

    ContentColumn {
        id: head
        anchors { left: parent.left; right: parent.right; top: parent.top
                  leftMargin: page.wide ? 40 : 18; rightMargin: page.wide ? 40 : 18; topMargin: 16 }
        height: headColumn.implicitHeight
        Column {
            id: headColumn
            width: parent.width
            spacing: 12
            TopBar {
                width: parent.width
                title: L.t("Серверы", "Servers")
                subtitle: page.presenter.subtitle
                back: page.back
                brand: true
                onBackPressed: page.backPressed()
                trailing: Component {
                    Row {
                        spacing: 8
                        SquareIconButton {
                            objectName: "ownKeysButton"
                            visible: !page.wide
                            icon: "key"
                            tooltip: L.t("Свои ключи", "Own keys")
                            onClicked: {
                                AppFx.tap()
                                Pages.pushPage(Qt.resolvedUrl("KeysScreen.qml"), {})
                            }
                        }
                        SquareIconButton {
                            objectName: "refreshButton"
                            icon: page.presenter.loading ? "" : "refresh"
                            tooltip: L.t("Обновить список", "Refresh list")
                            enabled: !page.presenter.loading
                            onClicked: {
                                AppFx.tap()
                                page.presenter.refresh()
                            }
                            Spinner {
                                objectName: "refreshSpinner"
                                visible: page.presenter.loading
                                anchors.centerIn: parent
                                size: 18
                            }
                        }
                    }
                }
            }
            SearchField {
                objectName: "serverSearch"
                width: parent.width
                hint: L.t("Страна, город или узел", "Country, city or node")
                onTextChanged: page.presenter.search = text
            }
        }
    }

    Flickable {
        id: flick
        objectName: "serverList"
        anchors { left: parent.left; right: parent.right; top: head.bottom; bottom: parent.bottom; topMargin: 14 }
        contentHeight: list.implicitHeight + 40
        clip: true
        // Pulled down far enough and let go: the list is fetched again.
        onDragEnded: if (contentY < -72 && !page.presenter.loading) page.presenter.pullRefresh()

        Spinner {
            visible: flick.contentY < -24 || page.presenter.loading
            opacity: page.presenter.loading ? 1 : Math.min(1, -flick.contentY / 72)
            anchors.horizontalCenter: parent.horizontalCenter
            y: -flick.contentY > 40 ? (-flick.contentY - 40) / 2 - 10 : -30
        }

        ContentColumn {
            x: page.wide ? 40 : 18
            width: flick.width - 2 * x
            height: list.implicitHeight
            Column {
                id: list
                width: parent.width
                spacing: 12

                SectionLabel {
                    visible: page.presenter.customRows.length > 0
                    width: parent.width
                    text: L.t("Мои ключи", "My keys")
                }
                ServerCard {
                    objectName: "customCard"
                    visible: page.presenter.customRows.length > 0
                    width: parent.width
                    rows: page.presenter.customRows
                    onRowTapped: (id) => page.presenter.select(id)
                }

                SectionLabel { width: parent.width; text: L.t("Сеть Zanvi", "Zanvi network") }
                DarkCard {
                    objectName: "retryCard"
                    visible: page.presenter.refreshError !== ""
                    width: parent.width
                    height: 68
                    Icon {
                        id: offline
                        name: "noNetwork"
                        color: Theme.secondary
                        anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                    }
                    Text {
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
                        action: page.presenter.loading ? null : function() { page.presenter.refresh() }
                    }
                }
                ServerCard {
                    objectName: "networkCard"
                    visible: page.presenter.networkRows.length > 0
                    width: parent.width
                    rows: page.presenter.networkRows
                    onRowTapped: (id) => page.presenter.select(id)
                    onKeyPressed: (entry) => page.showKey(entry)
                }
                Text {
                    objectName: "networkEmpty"
                    visible: page.presenter.networkRows.length === 0
                    width: parent.width
                    text: L.t("Ничего не найдено", "Nothing found")
                    color: Theme.secondary
                    font { family: Theme.body; pixelSize: 14 }
                }

                SectionLabel { width: parent.width; text: L.t("Скоро", "Coming soon") }
                ServerCard {
                    objectName: "demoCard"
                    visible: page.presenter.demoRows.length > 0
                    width: parent.width
                    opacity: 0.6
                    rows: page.presenter.demoRows
                    onRowTapped: (id) => page.presenter.select(id)
                }
                Text {
                    width: parent.width
                    text: L.t("Серверы «скоро» — демо: подключение к ним имитируется, трафик устройства не меняется. Настоящая защита — только на серверах сети Zanvi.",
                              "“Coming soon” servers are a demo: the connection is simulated and the device traffic is not changed. Real protection is only on Zanvi network servers.")
                    color: Theme.faint
                    wrapMode: Text.Wrap
                    font { family: Theme.body; pixelSize: 12 }
                }
            }
        }
    }
}
