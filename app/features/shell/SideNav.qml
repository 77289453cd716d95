pragma ComponentBehavior: Bound
import QtQuick
import Zanvi
import "../../theme"

// The side column of a wide window: brand, navigation, the connection status and the account.
Rectangle {
    id: side
    objectName: "sideNav"
    required property HomePresenter presenter
    // The tabs offered, in order (NavState values).
    property list<int> tabs
    color: Theme.background
    Rectangle { width: 1; color: Theme.divider; anchors { right: parent.right; top: parent.top; bottom: parent.bottom } }

    Column {
        id: navColumn
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16; topMargin: 22 }
        spacing: 4
        Row {
            spacing: 10
            PixelLogo { width: 24; height: 30 }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 1
                PlainText {
                    text: "Zanvi VPN"
                    color: Theme.cream
                    font { family: Theme.display; pixelSize: 20; weight: Font.DemiBold }
                }
                PlainText {
                    text: Brand.siteCaption.toUpperCase()
                    color: Theme.faint
                    font { family: Theme.mono; preferShaping: false; pixelSize: 9; letterSpacing: 0.8 }
                }
            }
        }
        Item { width: 1; height: 22 }
        Repeater {
            model: side.tabs
            Rectangle {
                id: item
                required property int index
                required property int modelData
                objectName: "sideItem" + modelData
                readonly property bool selected: NavState.index === item.modelData
                readonly property TabFace tab: TabFace { tab: item.modelData }
                width: navColumn.width
                height: 40
                radius: 6
                activeFocusOnTab: true
                Keys.onPressed: (event) => ring.key(event)
                Accessible.role: Accessible.PageTab
                Accessible.name: item.tab.label
                Accessible.description: "Ctrl+" + (item.index + 1)
                Accessible.selectable: true
                Accessible.selected: item.selected
                Accessible.onPressAction: item.open()
                function open() {
                    if (item.selected) return
                    AppFx.select()
                    NavState.go(item.modelData)
                }
                // Up and Down move along the column.
                FocusRing { id: ring; group: navColumn; horizontal: false; onPressed: item.open() }
                color: item.selected ? Theme.alpha(Theme.cream, 0.1)
                                : (hover.containsMouse ? Theme.alpha(Theme.cream, 0.05) : "transparent")
                Rectangle {
                    visible: item.selected
                    width: 4; height: 4; radius: 2
                    color: Theme.cream
                    anchors { left: parent.left; leftMargin: 6; verticalCenter: parent.verticalCenter }
                }
                Icon {
                    id: glyph
                    name: item.tab.icon
                    filled: item.selected && item.tab.fills
                    color: item.selected ? Theme.cream : Theme.secondary
                    size: 18
                    anchors { left: parent.left; leftMargin: 18; verticalCenter: parent.verticalCenter }
                }
                PlainText {
                    text: item.tab.label.toUpperCase()
                    color: item.selected ? Theme.cream : Theme.secondary
                    anchors { left: glyph.right; leftMargin: 12; verticalCenter: parent.verticalCenter }
                    font { family: Theme.mono; preferShaping: false; pixelSize: 12; weight: item.selected ? Font.Bold : Font.Medium; letterSpacing: 1 }
                }
                PlainText {
                    visible: hover.containsMouse || item.selected || (item.activeFocus && KeyFocus.cue)
                    text: "Ctrl+" + (item.index + 1)
                    color: Theme.faint
                    anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
                    font { family: Theme.mono; preferShaping: false; pixelSize: 10 }
                }
                MouseArea {
                    id: hover
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: item.open()
                }
            }
        }
    }

    Column {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 16 }
        spacing: 12
        MonoLabel { text: "vpn"; color: Theme.faint; size: 10 }
        Row {
            spacing: 8
            Rectangle {
                width: 8; height: 8
                anchors.verticalCenter: parent.verticalCenter
                color: Theme.toneColour(side.presenter.tone)
            }
            PlainText {
                objectName: "sideStatus"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: side.presenter.sideStatus
                color: Theme.cream
                font { family: Theme.mono; preferShaping: false; pixelSize: 13; weight: Font.Bold; letterSpacing: 1 }
            }
        }
        PlainText {
            objectName: "sideServer"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            width: parent.width
            text: side.presenter.sideServer
            color: Theme.secondary
            elide: Text.ElideRight
            font { family: Theme.mono; preferShaping: false; pixelSize: 10; letterSpacing: 0.8 }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.divider }
        Item {
            id: account
            objectName: "accountRow"
            width: parent.width
            height: 40
            activeFocusOnTab: true
            Keys.onPressed: (event) => accountRing.key(event)
            Accessible.role: Accessible.Button
            Accessible.name: side.presenter.accountTitle !== "" ? side.presenter.accountTitle
                                                              : side.presenter.accountSubline
            Accessible.description: side.presenter.accountSubline
            Accessible.onPressAction: side.presenter.openAccount(account)
            FocusRing { id: accountRing; radius: 4; onPressed: side.presenter.openAccount(account) }
            Icon {
                id: personIcon
                name: side.presenter.guest ? "personAdd" : "person"
                size: 20
                anchors.verticalCenter: parent.verticalCenter
            }
            Column {
                anchors { left: personIcon.right; leftMargin: 10; right: parent.right; verticalCenter: parent.verticalCenter }
                PlainText {
                    objectName: "accountTitle"
                    width: parent.width
                    text: side.presenter.accountTitle
                    color: Theme.cream
                    elide: Text.ElideRight
                    font { family: Theme.body; pixelSize: 14; weight: Font.Medium }
                }
                PlainText {
                    width: parent.width
                    text: side.presenter.accountSubline
                    color: Theme.faint
                    elide: Text.ElideRight
                    font { family: Theme.mono; preferShaping: false; pixelSize: 9; letterSpacing: 0.7 }
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: side.presenter.openAccount(account)
            }
        }
        PlainText {
            objectName: "sideVersion"
            text: Brand.versionCaption
            color: Theme.faint
            font { family: Theme.mono; preferShaping: false; pixelSize: 9 }
        }
    }
}
