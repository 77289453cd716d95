import QtQuick
import Zanvi
import "../../theme"

// How the computer is protected: full tunnel or system proxy, all traffic or blocked sites
// only. Opened with the tunnel service's status (HelperStatus field names) and whether the VPN
// is anything but disconnected.
Column {
    id: sheet
    objectName: "modeSheet"
    property var helperStatus: ({})
    property bool vpnActive: false
    readonly property string title: L.t("РЕЖИМ ЗАЩИТЫ", "PROTECTION MODE")  // names the dialog
    signal finished(var result)
    readonly property ModeSheetPresenter presenter: Presenters.modeSheet(sheet)
    spacing: 14

    onHelperStatusChanged: if (presenter) presenter.setStatusMap(helperStatus || {})
    Component.onCompleted: if (presenter) presenter.setStatusMap(helperStatus || {})

    Connections {
        target: sheet.presenter
        function onCloseRequested(choice) { sheet.finished(choice) }
    }

    SheetFrame {
        width: parent.width
        PlainText {
            objectName: "modeTitle"
            width: parent.width
            Accessible.role: Accessible.Heading
            Accessible.name: text
            text: sheet.title
            color: Theme.cream
            font { family: Theme.display; pixelSize: 26; weight: Font.DemiBold }
        }
        PlainText {
            objectName: "modeServiceLine"
            width: parent.width
            text: sheet.presenter ? sheet.presenter.serviceLine : ""
            color: sheet.presenter && sheet.presenter.serviceReady ? Theme.good : Theme.secondary
            wrapMode: Text.Wrap
            font { family: Theme.mono; preferShaping: false; pixelSize: 11; weight: Font.Medium; letterSpacing: 0.9 }
        }
        PlainText {
            objectName: "modeNextConnection"
            visible: sheet.vpnActive
            width: parent.width
            text: L.t("Новый режим применится при следующем подключении.",
                      "The new mode applies on the next connection.")
            color: Theme.busy
            wrapMode: Text.Wrap
            font { family: Theme.body; pixelSize: 13 }
        }
        ModeOption {
            objectName: "modeTunnel"
            width: parent.width
            enabled: !!sheet.presenter && !sheet.presenter.busy
            marked: !!sheet.presenter && sheet.presenter.tunnel
            title: L.t("Туннель", "Tunnel")
            description: L.t("Весь трафик компьютера через VPN, и программы, которые не смотрят на системный прокси, тоже. Работает через службу Zanvi VPN, её ставит установщик.",
                             "All computer traffic through the VPN, including apps that ignore the system proxy. Works through the Zanvi VPN service set up by the installer.")
            action: function() { sheet.presenter.chooseTunnel() }
        }
        ModeOption {
            objectName: "modeProxy"
            width: parent.width
            enabled: !!sheet.presenter && !sheet.presenter.busy
            marked: !!sheet.presenter && !sheet.presenter.tunnel
            title: L.t("Прокси", "Proxy")
            description: L.t("Системный прокси без пароля. Браузеры и большинство программ — через VPN; те, что игнорируют системный прокси, идут напрямую.",
                             "System proxy, no password. Browsers and most apps go through the VPN; apps that ignore the system proxy go direct.")
            action: function() { sheet.presenter.chooseProxy() }
        }
        Item { width: 1; height: 2 }
        SectionLabel {
            width: parent.width
            text: L.t("ЧТО ИДЁТ ЧЕРЕЗ VPN", "WHAT GOES THROUGH THE VPN")
        }
        ModeOption {
            objectName: "modeAllTraffic"
            width: parent.width
            enabled: !!sheet.presenter && !sheet.presenter.busy
            marked: !!sheet.presenter && !sheet.presenter.onlyBlocked
            title: L.t("Весь трафик", "All traffic")
            description: L.t("Всё, кроме локальной сети.", "Everything except the local network.")
            action: function() { sheet.presenter.chooseAllTraffic() }
        }
        ModeOption {
            objectName: "modeOnlyBlocked"
            width: parent.width
            enabled: !!sheet.presenter && !sheet.presenter.busy
            marked: !!sheet.presenter && sheet.presenter.onlyBlocked
            title: L.t("Только заблокированное", "Blocked sites only")
            description: sheet.presenter ? sheet.presenter.blockedText : ""
            action: function() { sheet.presenter.chooseOnlyBlocked() }
        }
        Item {
            objectName: "modeBusy"
            visible: !!sheet.presenter && sheet.presenter.busy
            width: parent.width
            height: 24
            Item {
                id: spinner
                anchors.centerIn: parent
                width: 16; height: 16
                Rectangle {
                    anchors.fill: parent; radius: 8; color: "transparent"
                    border { color: Theme.cream; width: 2 }
                    opacity: 0.35
                }
                Rectangle {
                    width: 6; height: 6; radius: 3; color: Theme.cream
                    x: 5 + 6 * Math.cos(spin.angle); y: 5 + 6 * Math.sin(spin.angle)
                }
                QtObject { id: spin; property real angle: 0 }
                NumberAnimation { target: spin; property: "angle"; from: 0; to: Math.PI * 2
                    duration: 900; loops: Animation.Infinite; running: spinner.visible }
            }
        }
    }
}
