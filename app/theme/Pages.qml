pragma Singleton
import QtQuick

// Pages pushed over the main shell; the frame draws them. A page's root may declare
// `property bool back` (shown with a back arrow) and `signal backPressed()`.
QtObject {
    // The frame (qml/Frame.qml) registers itself; untyped, as its folder imports this one.
    property var frame: null

    // A named route of the app ("/login", "/register", "/forgot-password", "/faq").
    function push(route) {
        if (frame) frame.pushRoute(route, -1)
    }
    // Any page file, e.g. Qt.resolvedUrl("KeysScreen.qml"), with initial properties.
    function pushPage(url, properties) {
        if (frame) frame.pushPage(url, properties || {}, -1)
    }
    // Replaces the top page with a named route (the sign-in pages' segment toggle).
    function replace(route) {
        if (!frame) return
        frame.popRoute()
        frame.pushRoute(route, -1)
    }
    function pop() {
        if (frame) frame.popRoute()
    }
    readonly property int depth: frame ? frame.pushed.length : 0
}
