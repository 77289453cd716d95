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
    readonly property ServersPresenter presenter: Presenters.servers(page)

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
                  leftMargin: AppLayout.pageSide(page.wide); rightMargin: AppLayout.pageSide(page.wide)
                  topMargin: AppLayout.pageTop }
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
            SearchField {
                objectName: "serverSearch"
                width: parent.width
                hint: L.t("Страна, город или узел", "Country, city or node")
                // A new search shows its results from the top, wherever the list was.
                onTextChanged: {
                    page.presenter.search = text
                    list.positionViewAtBeginning()
                }
            }
        }
    }

    // The column's left edge and width: 720 at most in a wide window.
    readonly property real side: AppLayout.pageSide(page.wide)
    readonly property real columnWidth: AppLayout.wide(Window.width) ? Math.min(width - 2 * side, 720)
                                                                    : width - 2 * side

    // The own keys may be thousands: only the rows in sight exist, reused as the list
    // scrolls. The network and demo sections follow as the list's footer.
    ListView {
        id: list
        objectName: "serverList"
        anchors { left: parent.left; right: parent.right; top: head.bottom; bottom: parent.bottom; topMargin: 14 }
        clip: true
        reuseItems: true
        model: page.presenter.customRows
        // No current row: the view would hand it the focus, away from the field being typed in.
        currentIndex: -1
        TopKeeper { view: list }
        // Pulled down far enough and let go: the list is fetched again.
        onDragEnded: if (contentY - originY < -72 && !page.presenter.loading) page.presenter.pullRefresh()
        // Qt 6.4 builds no bound header or footer ("Component is not ready"), so the list's
        // components read the page's ids unbound.
        // qmllint disable unqualified
        header: Item {
            width: list.width
            height: mine.visible ? mine.implicitHeight + 12 : 0
            SectionLabel {
                id: mine
                visible: list.count > 0
                x: page.side
                width: page.columnWidth
                text: L.t("Мои ключи", "My keys")
            }
        }
        delegate: ServerRow {
            x: page.side
            width: page.columnWidth
            last: index === list.count - 1
            onTapped: page.presenter.select(serverId)
        }
        footer: ServersFooter {
            x: page.side
            width: page.columnWidth
            presenter: page.presenter
            onShowKey: (entry) => page.showKey(entry)
        }
        // qmllint enable unqualified
    }
    Spinner {
        readonly property real pulled: list.originY - list.contentY
        visible: pulled > 24 || page.presenter.loading
        opacity: page.presenter.loading ? 1 : Math.min(1, pulled / 72)
        anchors.horizontalCenter: list.horizontalCenter
        y: list.y + (pulled > 40 ? (pulled - 40) / 2 - 10 : -30)
    }
}
