import QtQuick
import Zanvi
import "../../theme"

// Tab 0: whether the computer is protected, at a glance, and the one main button.
Item {
    id: home
    objectName: "homeScreen"
    property QtObject presenter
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
        origin: Qt.point((button.x + button.width / 2) / Math.max(1, width),
                         (button.y + button.height / 2) / Math.max(1, height))
    }

    // The narrow window's own top line; not built in a wide one.
    Loader {
        id: narrowTop
        active: !home.wide
        height: active ? 44 : 0
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 18; topMargin: 14 }
        sourceComponent: Item {
            Row {
                spacing: 8
                anchors.verticalCenter: parent.verticalCenter
                PixelLogo { width: 20; height: 26 }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        text: "Zanvi VPN"
                        color: Theme.cream
                        font { family: Theme.display; pixelSize: 17; weight: Font.DemiBold }
                    }
                    Text {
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

    // Wide: hero and console on the left (5 parts), the brand mark on the right (3 parts).
    Item {
        id: upper
        anchors {
            left: parent.left; right: parent.right
            top: narrowTop.bottom; bottom: bottomRow.top
            leftMargin: home.wide ? 40 : 18; rightMargin: home.wide ? 40 : 18
            topMargin: home.wide ? 32 : 8; bottomMargin: 16
        }
        readonly property real leftWidth: home.wide ? width * 5 / 8 - 16 : width

        HomeHero {
            id: hero
            width: upper.leftWidth
            anchors { left: parent.left; top: parent.top }
            presenter: home.presenter
            wide: home.wide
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
            }
        }
    }

    // The chip and the metric; in a wide window the main button at the right end of the row.
    Item {
        id: bottomRow
        height: home.wide ? 64 : 64 + 12 + button.height + (hint.visible ? hint.height + 10 : 0)
        anchors {
            left: parent.left; right: parent.right; bottom: parent.bottom
            leftMargin: home.wide ? 40 : 18; rightMargin: home.wide ? 40 : 18
            bottomMargin: home.wide ? (hint.visible ? 48 : 32) : 16
        }
        ServerChip {
            id: chip
            presenter: home.presenter
            width: home.wide ? 300 : parent.width - metric.width - 10
            height: 64
            anchors { left: parent.left; top: parent.top }
        }
        MetricPanel {
            id: metric
            presenter: home.presenter
            width: 160
            height: 64
            anchors { left: chip.right; leftMargin: 10; top: parent.top }
        }
    }

    // Both buttons exist and the mode shows one: the button being pressed is never destroyed
    // by the state change its own press causes.
    Item {
        id: button
        x: home.wide ? bottomRow.x + bottomRow.width - width : bottomRow.x
        y: home.wide ? bottomRow.y + (64 - height) / 2 : bottomRow.y + 64 + 12
        width: home.wide ? 280 : bottomRow.width
        height: home.presenter.buttonSolid ? 60 : 58
        SolidButton {
            objectName: "mainButton"
            anchors.fill: parent
            visible: home.presenter.buttonSolid
            text: home.presenter.buttonLabel
            icon: home.presenter.buttonIcon
            action: function() { home.presenter.mainAction(home) }
        }
        OutlineBtn {
            objectName: "mainButton"
            anchors.fill: parent
            visible: !home.presenter.buttonSolid
            text: home.presenter.buttonLabel
            icon: home.presenter.buttonIcon
            action: function() { home.presenter.mainAction(home) }
        }
    }

    Text {
        id: hint
        objectName: "guestHint"
        visible: home.presenter.guestHint
        width: home.wide ? hintMetrics.advanceWidth + 2 : bottomRow.width
        x: home.wide ? bottomRow.x + bottomRow.width - width : bottomRow.x
        y: button.y + button.height + 10
        horizontalAlignment: home.wide ? Text.AlignRight : Text.AlignHCenter
        wrapMode: home.wide ? Text.NoWrap : Text.Wrap
        TextMetrics { id: hintMetrics; font: hint.font; text: hint.text }
        text: L.t("ДЛЯ СЕТИ ZANVI НУЖЕН АККАУНТ · ДЕМО-СЕРВЕРЫ БЕЗ ВХОДА",
                  "ZANVI NETWORK NEEDS AN ACCOUNT · DEMO SERVERS WORK WITHOUT SIGNING IN")
        color: Theme.alpha(Theme.cream, 0.6)
        font { family: Theme.mono; preferShaping: false; pixelSize: 10; letterSpacing: 0.8 }
    }
}
