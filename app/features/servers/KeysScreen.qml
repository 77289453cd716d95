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
    readonly property KeysPresenter presenter: Presenters.keys(page)

    // The keys are checked once the screen is shown and its first frame is out.
    Component.onCompleted: if (visible) firstFrame.start()
    onVisibleChanged: if (visible) firstFrame.restart()
    Timer { id: firstFrame; interval: 0; onTriggered: if (page.visible) page.presenter.check() }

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
        const index = entry.index
        Dialogs.confirmAction(L.t("Удалить ключ?", "Remove the key?"), page.presenter.removeQuestion(id),
                              L.t("Удалить", "Remove"), function(confirmed) {
            if (!confirmed || !page.live()) return
            // The focus is back on the row's delete button (from the keyboard): once the row
            // has gone it moves on to the row that took its place.
            page.refocusAt = list.activeFocus ? index : -1
            page.presenter.remove(id)
        })
    }
    // The row to focus once a key removed from the keyboard has left the list (-1: none): the
    // next one, the previous one for the last, the add-key field for the only one.
    property int refocusAt: -1
    Timer { id: refocus; interval: 0; onTriggered: page.focusAfterRemove() }
    function focusAfterRemove() {
        const at = Math.min(page.refocusAt, list.count - 1)
        page.refocusAt = -1
        if (at < 0) {
            KeyFocus.enter(list.headerItem)
            return
        }
        list.positionViewAtIndex(at, ListView.Contain)
        const row = list.itemAtIndex(at)
        if (row) row.forceActiveFocus(Qt.TabFocusReason)
    }
    // The column's left edge and width: 720 at most in a wide window.
    readonly property real side: AppLayout.pageSide(page.wide)
    readonly property real columnWidth: AppLayout.wide(Window.width) ? Math.min(width - 2 * side, 720)
                                                                    : width - 2 * side

    // Only the rows in sight exist, and they are reused as the list scrolls; what stands
    // above and below the keys is the list's header and footer.
    ListView {
        id: list
        objectName: "keysList"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        // No rows built ahead out of sight: opening the tab builds only what shows, and a scroll
        // reuses the rows it leaves behind for the ones it brings in.
        cacheBuffer: 0
        model: page.presenter.rows
        onCountChanged: if (page.refocusAt >= 0) refocus.restart()
        // No current row: the view would hand it the focus, away from the field being typed in.
        currentIndex: -1
        TopKeeper { view: list }
        // Qt 6.4 builds no bound header or footer ("Component is not ready"), so the list's
        // components read the page's ids unbound.
        // qmllint disable unqualified
        header: KeysHeader {
            x: page.side
            width: page.columnWidth
            presenter: page.presenter
            embedded: page.embedded
            onBackPressed: page.backPressed()
        }
        delegate: KeyRow {
            x: page.side
            width: page.columnWidth
            last: index === list.count - 1
            onTapped: page.presenter.select(serverId)
            onRenamePressed: page.rename({ id: serverId, name: name })
            onRemovePressed: page.remove({ id: serverId, index: index })
        }
        footer: Item {
            width: list.width
            height: home.visible ? home.height + 12 + 48 : 48
            OutlineBtn {
                id: home
                objectName: "keysHome"
                visible: page.presenter.hasKeys
                x: page.side
                y: 12
                width: page.columnWidth
                icon: "home"
                text: L.t("На главную — подключить", "Home — connect")
                action: function() {
                    page.presenter.goHome()
                    // A pushed page would hide the home tab it switched to.
                    if (!page.embedded) page.backPressed()
                }
            }
        }
        // qmllint enable unqualified
    }
}
