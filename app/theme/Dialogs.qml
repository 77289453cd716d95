pragma Singleton
import QtQuick

// The shared dialog routines; the frame's DialogHost draws them.
QtObject {
    property DialogHost host: null

    // A floating cream message; without an action it goes after 4 s, with one it stays until
    // the action is pressed, it is dismissed or another message replaces it.
    function showSnack(text, actionLabel, action) {
        if (host) host.showSnack(text, actionLabel || "", action || null)
    }
    // `component` is shown as a bottom sheet (narrow) or a centred dialog (wide); its root may
    // declare `signal finished(var result)`. `onClosed` gets the result (undefined when
    // dismissed).
    function showSheet(component, properties, onClosed) {
        if (host) host.showSheet(component, properties || {}, onClosed || null)
    }
    // Title, message, "Cancel" and the confirm label in red; `onAnswer` gets true only for
    // the confirm button.
    function confirmAction(title, message, confirmLabel, onAnswer) {
        if (host) host.confirm(title, message, confirmLabel, onAnswer || null)
    }
}
