import QtQuick
import Zanvi
import "../theme"

// The main window: the frame, rebuilt whole when the interface language changes, and the
// dialog layer above it that the shared routines draw into.
Window {
    id: window
    objectName: "mainWindow"
    title: "Zanvi VPN"
    x: 10
    y: 10
    width: 1280
    height: 720
    minimumWidth: 880
    minimumHeight: 620
    color: Theme.background
    visible: false
    // Whatever takes the focus, by Tab, arrows or a page that opens, is scrolled into view.
    onActiveFocusItemChanged: KeyFocus.reveal(activeFocusItem)

    Loader {
        id: frameLoader
        objectName: "frameLoader"
        anchors.fill: parent
        source: "Frame.qml"
        // Behind an open sheet nothing takes the focus: Tab stays within the sheet.
        enabled: !Dialogs.sheetOpen
        // Keyed on the language setting: a new value discards the tree and builds it anew.
        property string key: AppPrefs.language
        onKeyChanged: {
            Dialogs.closeSheet(undefined)
            active = false
            active = true
        }
    }

    // The dialog layer, built with the first sheet or message. Named by file: its type loads
    // then too, not with the window.
    Loader {
        id: dialogLayer
        anchors.fill: parent
        active: false
        source: "../theme/DialogHost.qml"
        onLoaded: {
            item.objectName = "dialogHost"
            Dialogs.host = item
        }
        Connections {
            target: Dialogs
            function onHostWanted() { dialogLayer.active = true }
        }
    }

    // Escape closes the top sheet or dialog, as a tap outside it does, else the top page, as
    // its back control does.
    Shortcut {
        sequence: "Esc"
        onActivated: {
            if (Dialogs.sheetOpen) Dialogs.closeSheet(undefined)
            else Pages.pop()
        }
    }

    // The logic's sheets and short messages.
    Connections {
        target: UiPorts
        function onSheetRequested(id, spec) {
            // Named by file: its type loads with the first sheet, not with the window.
            const sheet = Qt.createComponent("../theme/ChoiceSheet.qml")
            Dialogs.showSheet(sheet, { spec: spec }, function(result) {
                UiPorts.finishSheet(id, result === undefined ? "" : String(result), result !== undefined)
            })
        }
        function onSnackRequested(id, text, actionLabel) {
            Dialogs.showSnack(text, actionLabel, actionLabel !== "" ? function() { UiPorts.snackAction(id) } : null)
        }
    }
}
