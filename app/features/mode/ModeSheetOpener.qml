import QtQuick
import "../../theme"

// Opens the mode sheet with the tunnel service's status (HelperStatus field names) and whether
// the VPN is anything but disconnected. The sheet is made in this object's context, so it must
// outlive the sheet.
QtObject {
    function open(helperStatus, vpnActive) {
        const sheet = Qt.createComponent("ModeSheet.qml")
        if (sheet.status !== Component.Ready) {
            console.warn("[ZanviVPN] mode sheet: " + sheet.errorString())
            return
        }
        Dialogs.showSheet(sheet, { helperStatus: helperStatus, vpnActive: vpnActive })
    }
}
