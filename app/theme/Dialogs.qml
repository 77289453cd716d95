pragma Singleton
import QtQuick

// The shared dialog routines; the window's DialogHost draws them. The host is built with the
// first dialog, not with the window: `hostWanted` asks the window for it.
QtObject {
    // The DialogHost, once built (typed by name, its file would load with the window).
    property var host: null
    readonly property bool sheetOpen: host !== null && host.sheetOpen
    signal hostWanted()

    function ready() {
        if (!host) hostWanted()
        return host
    }
    function closeSheet(result) {
        if (host) host.closeSheet(result)
    }

    // A floating cream message; without an action it goes after 4 s, with one it stays until
    // the action is pressed, it is dismissed or another message replaces it.
    function showSnack(text, actionLabel, action) {
        const shown = ready()
        if (shown) shown.showSnack(text, actionLabel || "", action || null)
    }
    // `component` is shown as a bottom sheet (narrow) or a centred dialog (wide); its root may
    // declare `signal finished(var result)`. `onClosed` gets the result (undefined when
    // dismissed).
    function showSheet(component, properties, onClosed) {
        const shown = ready()
        if (shown) shown.showSheet(component, properties || {}, onClosed || null)
    }
    // Title, message, "Cancel" and the confirm label in red; `onAnswer` gets true only for
    // the confirm button.
    function confirmAction(title, message, confirmLabel, onAnswer) {
        const shown = ready()
        if (shown) shown.confirm(title, message, confirmLabel, onAnswer || null)
    }
}
