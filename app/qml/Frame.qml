import QtQuick
import Zanvi
import "../theme"
import "../features/shell"

// The application frame: the main shell under every page, and the named routes pushed over it.
// Only the top page takes the keyboard focus; closing it gives the focus back to where it was.
Item {
    id: frame
    objectName: "frame"

    // Route name → page file.
    readonly property var routes: ({
        "/login": "../features/auth/LoginScreen.qml",
        "/register": "../features/auth/RegisterScreen.qml",
        "/forgot-password": "../features/auth/ForgotPasswordScreen.qml",
        "/faq": "../features/settings/FaqScreen.qml"
    })
    // The pushed pages, bottom to top, the flow waiting for each (-1: none) and the item that
    // had the focus before each.
    property var pushed: []
    property var routeIds: []
    property var returnFocus: []

    Component.onCompleted: Pages.frame = frame
    Component.onDestruction: if (Pages.frame === frame) Pages.frame = null

    function pushRoute(route, routeId) {
        const file = routes[route]
        if (file === undefined) {
            console.warn("[ZanviVPN] unknown route " + route)
            if (routeId >= 0) UiPorts.routePopped(routeId)
            return
        }
        pushPage(Qt.resolvedUrl(file), { objectName: "route:" + route }, routeId)
    }
    function pushPage(url, properties, routeId) {
        const component = Qt.createComponent(url)
        if (component.status !== Component.Ready) {
            console.warn("[ZanviVPN] page " + url + " failed: " + component.errorString())
            if (routeId >= 0) UiPorts.routePopped(routeId)
            return
        }
        const focused = Window.activeFocusItem
        const page = component.createObject(frame, Object.assign({ back: true }, properties))
        page.anchors.fill = frame
        page.z = 1 + pushed.length
        if (page.backPressed !== undefined)
            page.backPressed.connect(function() { Qt.callLater(frame.popPage, page) })
        if (pushed.length > 0) pushed[pushed.length - 1].enabled = false
        routeIds = routeIds.concat([routeId === undefined ? -1 : routeId])
        returnFocus = returnFocus.concat([focused])
        pushed = pushed.concat([page])
        // Once laid out: its auto-focus field, else its first control.
        Qt.callLater(function() { if (frame.pushed.indexOf(page) >= 0) KeyFocus.enter(page) })
    }
    // Closes the top page; the flow that pushed it hears that it is gone.
    function popRoute() {
        if (pushed.length > 0) popPage(pushed[pushed.length - 1])
    }
    function popPage(page) {
        const at = pushed.indexOf(page)
        if (at < 0) return
        const routeId = routeIds[at]
        const focused = returnFocus[at]
        const wasTop = at === pushed.length - 1
        routeIds = routeIds.slice(0, at).concat(routeIds.slice(at + 1))
        returnFocus = returnFocus.slice(0, at).concat(returnFocus.slice(at + 1))
        pushed = pushed.slice(0, at).concat(pushed.slice(at + 1))
        page.visible = false
        page.destroy()
        if (pushed.length > 0) pushed[pushed.length - 1].enabled = true
        if (wasTop) KeyFocus.restore(focused)
        if (routeId >= 0) UiPorts.routePopped(routeId)
    }

    MainShell {
        anchors.fill: parent
        active: frame.pushed.length === 0
        visible: active
    }

    Connections {
        target: UiPorts
        function onRouteRequested(id, route) { frame.pushRoute(route, id) }
    }
}
