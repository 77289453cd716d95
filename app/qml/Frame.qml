import QtQuick
import Zanvi
import "../theme"
import "../features/shell"

// The application frame: the main shell under every page, and the named routes pushed over it.
Item {
    id: frame
    objectName: "frame"

    // Route name → page title. Pages of features still to come are placeholders that say so.
    readonly property var routes: ({
        "/login": L.t("Вход", "Sign in"),
        "/register": L.t("Регистрация", "Create account"),
        "/forgot-password": L.t("Сброс пароля", "Reset password"),
        "/faq": L.t("Вопросы и ответы", "FAQ")
    })
    // The pushed pages, bottom to top.
    property var pushed: []

    function pushRoute(route, routeId) {
        const page = routePage.createObject(frame, {
            route: route, routeId: routeId === undefined ? -1 : routeId, title: routes[route] || route
        })
        pushed = pushed.concat([page])
    }
    // Closes the top page; the flow that pushed it hears that it is gone.
    function popRoute() {
        if (pushed.length === 0) return
        const page = pushed[pushed.length - 1]
        pushed = pushed.slice(0, pushed.length - 1)
        const routeId = page.routeId
        page.visible = false
        page.destroy()
        if (routeId >= 0) UiPorts.routePopped(routeId)
    }

    MainShell {
        anchors.fill: parent
        active: frame.pushed.length === 0
        visible: active
    }

    Component {
        id: routePage
        PlaceholderPage {
            property string route
            property int routeId: -1
            objectName: "route:" + route
            anchors.fill: parent
            back: true
            onBackPressed: Qt.callLater(frame.popRoute)
        }
    }

    Connections {
        target: UiPorts
        function onRouteRequested(id, route) { frame.pushRoute(route, id) }
    }
}
