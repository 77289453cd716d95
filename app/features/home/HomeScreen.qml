pragma ComponentBehavior: Bound
import QtQuick
import Zanvi
import "../../theme"

// Tab 0: whether the computer is protected, at a glance, and the one main button.
Item {
    id: home
    objectName: "homeScreen"
    required property HomePresenter presenter
    property bool wide: true
    clip: true
    // Seen by the user: the home tab is the one shown and the window is neither minimised nor
    // hidden. Nothing on the screen animates, ticks or repaints while it is not.
    readonly property bool shown: visible && Window.visibility !== Window.Minimized
                                  && Window.visibility !== Window.Hidden

    FloodSurface {
        id: surface
        objectName: "floodSurface"
        anchors.fill: parent
        tone: home.presenter.tone
        // Unseen, a change of tone lands at once and the pulse rests; shown again, the amber
        // pulse resumes.
        animated: AppPrefs.animations && home.shown
        origin: Qt.point((mainButtons.x + mainButtons.width / 2) / Math.max(1, width),
                         (mainButtons.y + mainButtons.height / 2) / Math.max(1, height))
    }

    // The narrow window's own top line; not built in a wide one. (A repeater of at most one:
    // Qt 6.4's Loader refuses a bound component.)
    Item {
        id: narrowTop
        height: home.wide ? 0 : 44
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 18; topMargin: 14 }
        Repeater {
            model: home.wide ? 0 : 1
            Item {
                anchors.fill: parent
                Row {
                    objectName: "narrowBrand"
                    spacing: 8
                    anchors.verticalCenter: parent.verticalCenter
                    PixelLogo { width: 20; height: 26 }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        PlainText {
                            text: "Zanvi VPN"
                            color: Theme.cream
                            font { family: Theme.display; pixelSize: 17; weight: Font.DemiBold }
                        }
                        PlainText {
                            text: Brand.siteCaption.toUpperCase()
                            color: Theme.alpha(Theme.cream, 0.5)
                            font { family: Theme.mono; preferShaping: false; pixelSize: 9; letterSpacing: 0.8 }
                        }
                    }
                }
                Tag {
                    objectName: "planTagNarrow"
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    text: home.presenter.planTag
                    tone: "cream"
                }
            }
        }
    }

    // The fixed widths of the bottom row (chip 300, metric 160, button 280) fit side by side
    // from a content width of 766 (a window of about 1070 with the side column); below that the
    // metric panel moves up, above the main button at the foot of the right column, and the
    // chip takes the width the button leaves.
    readonly property real sideMargin: AppLayout.pageSide(home.wide)
    readonly property real contentWidth: width - 2 * sideMargin
    readonly property bool metricInRow: !home.wide || contentWidth >= 300 + 10 + 160 + 16 + 280
    readonly property real hintGap: hint.visible ? 10 + hint.height
                                    : blockedDisconnect.visible ? 10 + blockedDisconnect.height : 0

    function focusMain() { mainButtons.forceActiveFocus() }

    // Wide: hero and console on the left (5 parts), the brand mark on the right (3 parts).
    // Narrow: hero, console and the brand mark in the height left between the top line and
    // the bottom block. The hero's type shrinks when the height is short, so that it never
    // runs into the console.
    Item {
        id: upper
        anchors {
            left: parent.left; right: parent.right
            top: narrowTop.bottom; bottom: bottomRow.top
            leftMargin: home.sideMargin; rightMargin: home.sideMargin
            topMargin: home.wide ? 32 : 8; bottomMargin: 16
        }
        readonly property real leftWidth: home.wide ? width * 5 / 8 - 16 : width

        HomeHero {
            id: hero
            width: upper.leftWidth
            anchors { left: parent.left; top: parent.top }
            presenter: home.presenter
            wide: home.wide
            room: upper.height - consolePanel.height - 14
        }
        // Under the hero (narrow) or at the bottom of the column (wide); placed by y alone so
        // a layout switch never leaves a stale anchored height behind.
        ConsolePanel {
            id: consolePanel
            x: 0
            y: home.wide ? upper.height - height : hero.y + hero.height + 14
            width: upper.leftWidth
            height: implicitHeight
            presenter: home.presenter
            wide: home.wide
            shown: home.shown
        }
        Tag {
            objectName: "planTagWide"
            visible: home.wide
            anchors { right: parent.right; top: parent.top }
            text: home.presenter.planTag
            tone: "cream"
        }
        BrandMark {
            presenter: home.presenter
            wide: home.wide
            shown: home.shown
            anchors {
                left: home.wide ? hero.right : parent.left
                leftMargin: home.wide ? 32 : 0
                right: parent.right
                top: parent.top
                topMargin: home.wide ? 40 : consolePanel.y + consolePanel.height + 8
                bottom: parent.bottom
                // Clear of the metric panel when it stands above the row.
                bottomMargin: home.metricInRow ? 0 : metric.height + 10 - upper.anchors.bottomMargin + 8
            }
        }
    }

    // The chip and the metric; in a wide window the main button at the right end of the row.
    Item {
        id: bottomRow
        height: home.wide ? 64 : 64 + 12 + mainButtons.height + home.hintGap
        anchors {
            left: parent.left; right: parent.right; bottom: parent.bottom
            leftMargin: home.sideMargin; rightMargin: home.sideMargin
            bottomMargin: home.wide ? 16 + Math.max(16, home.hintGap) : 16
        }
        ServerChip {
            id: chip
            presenter: home.presenter
            width: !home.wide ? parent.width - metric.width - 10
                 : (home.metricInRow ? 300 : Math.max(120, parent.width - 280 - 16))
            height: 64
            anchors { left: parent.left; top: parent.top }
        }
    }
    MetricPanel {
        id: metric
        presenter: home.presenter
        width: 160
        height: 64
        x: home.metricInRow ? bottomRow.x + chip.width + 10 : bottomRow.x + bottomRow.width - width
        y: home.metricInRow ? bottomRow.y : bottomRow.y - 10 - height
    }

    // Both buttons exist and the mode shows one: the button being pressed is never destroyed
    // by the state change its own press causes. The focus stays on whichever is shown.
    FocusScope {
        id: mainButtons
        x: home.wide ? bottomRow.x + bottomRow.width - width : bottomRow.x
        y: home.wide ? bottomRow.y + (64 - height) / 2 : bottomRow.y + 64 + 12
        width: home.wide ? Math.min(280, bottomRow.width - chip.width - 16) : bottomRow.width
        height: home.presenter.buttonSolid ? 60 : 58
        SolidButton {
            objectName: "mainButton"
            anchors.fill: parent
            visible: home.presenter.buttonSolid
            focus: visible
            text: home.presenter.buttonLabel
            icon: home.presenter.buttonIcon
            action: function() { home.presenter.mainAction(home) }
        }
        OutlineBtn {
            objectName: "mainButton"
            anchors.fill: parent
            visible: !home.presenter.buttonSolid
            focus: visible
            text: home.presenter.buttonLabel
            icon: home.presenter.buttonIcon
            action: function() { home.presenter.mainAction(home) }
        }
    }

    // While the kill switch blocks the internet, Disconnect beside Reconnect: it lifts the block.
    OutlineBtn {
        id: blockedDisconnect
        objectName: "blockedDisconnectButton"
        visible: home.presenter.blocked
        x: mainButtons.x
        y: mainButtons.y + mainButtons.height + 10
        width: mainButtons.width
        height: 44
        text: L.t("Отключить", "Disconnect").toUpperCase()
        icon: "power"
        action: function() { home.presenter.disconnectAction(home) }
    }

    PlainText {
        id: hint
        objectName: "guestHint"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
        visible: home.presenter.guestHint
        width: home.wide ? Math.min(hintMetrics.advanceWidth + 2, bottomRow.width) : bottomRow.width
        x: home.wide ? bottomRow.x + bottomRow.width - width : bottomRow.x
        y: mainButtons.y + mainButtons.height + 10
        horizontalAlignment: home.wide && hintMetrics.advanceWidth + 2 <= bottomRow.width ? Text.AlignRight : Text.AlignHCenter
        wrapMode: Text.Wrap
        TextMetrics { id: hintMetrics; font: hint.font; text: hint.text }
        text: L.t("ДЛЯ СЕТИ ZANVI НУЖЕН АККАУНТ · ДЕМО-СЕРВЕРЫ БЕЗ ВХОДА",
                  "ZANVI NETWORK NEEDS AN ACCOUNT · DEMO SERVERS WORK WITHOUT SIGNING IN")
        color: Theme.alpha(Theme.cream, 0.6)
        font { family: Theme.mono; preferShaping: false; pixelSize: 10; letterSpacing: 0.8 }
    }
}
