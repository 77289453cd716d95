import QtQuick
import QtQuick.Controls.Basic
import Zanvi
import "../theme"
import "../features/shell"

// The application frame: the main shell under every page, and the named routes pushed over it.
Item {
    id: frame
    objectName: "frame"

    // Route name → page. Pages of features still to come are placeholders that say so.
    readonly property var routes: ({
        "/login": L.t("Вход", "Sign in"),
        "/register": L.t("Регистрация", "Create account"),
        "/forgot-password": L.t("Сброс пароля", "Reset password"),
        "/faq": L.t("Вопросы и ответы", "FAQ")
    })

    function pushRoute(route, routeId) {
        stack.push(routePage, { route: route, routeId: routeId === undefined ? -1 : routeId,
                               title: routes[route] || route })
    }

    StackView {
        id: stack
        objectName: "routeStack"
        anchors.fill: parent
        initialItem: MainShell { active: stack.depth === 1 }
    }

    Component {
        id: routePage
        PlaceholderPage {
            property string route
            property int routeId: -1
            objectName: "route:" + route
            back: true
            onBackPressed: stack.pop()
            StackView.onRemoved: if (routeId >= 0) UiPorts.routePopped(routeId)
        }
    }

    Connections {
        target: UiPorts
        function onRouteRequested(id, route) { frame.pushRoute(route, id) }
    }
}
