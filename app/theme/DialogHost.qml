import QtQuick
import Zanvi

// Draws sheets, confirmations and short messages over the whole window. While a sheet is
// open it holds the keyboard focus (the window keeps the rest of the frame out of the Tab
// order); when it closes the focus goes back to where it was.
Item {
    id: host
    anchors.fill: parent
    readonly property bool wide: AppLayout.wide(width)
    readonly property bool sheetOpen: sheetLoader.active
    property var onSheetClosed: null
    property bool closing: false
    property int generation: 0  // moves on with every sheet shown
    property Item returnFocus: null

    function showSheet(component, properties, onClosed) {
        if (sheetLoader.active && !closing) {
            const previous = onSheetClosed
            onSheetClosed = null
            sheetLoader.active = false
            if (previous) previous(undefined)
        }
        else if (!sheetLoader.active) {
            returnFocus = Window.activeFocusItem
        }
        closing = false
        generation += 1
        onSheetClosed = onClosed
        sheetLoader.props = properties
        sheetLoader.sourceComponent = component
        sheetLoader.active = true
    }
    // The sheet goes after the handler that closed it has returned: a button must not be
    // destroyed while its own click is still running.
    function closeSheet(result) {
        if (!sheetLoader.active || closing) return
        closing = true
        const callback = onSheetClosed
        onSheetClosed = null
        const closed = generation
        Qt.callLater(function() {
            if (generation === closed) {  // no other sheet took its place meanwhile
                sheetLoader.active = false
                sheetLoader.sourceComponent = null
                closing = false
                KeyFocus.restore(host.returnFocus)
                host.returnFocus = null
            }
            if (callback) callback(result)
        })
    }
    function confirm(title, message, confirmLabel, onAnswer) {
        showSheet(confirmComponent, { title: title, message: message, confirmLabel: confirmLabel },
                  function(result) { if (onAnswer) onAnswer(result === true) })
    }
    function showSnack(text, actionLabel, action) {
        snack.text = text
        snack.actionLabel = actionLabel
        snack.action = action
        snack.visible = true
        snackTimer.restart()
    }

    Rectangle {
        id: dim
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.6)
        visible: sheetLoader.active && !host.closing
        // Escape does the same from the keyboard.
        MouseArea { objectName: "sheetBackdrop"; anchors.fill: parent; onClicked: host.closeSheet(undefined) }
    }

    Rectangle {
        id: sheetCard
        objectName: "sheet"
        visible: sheetLoader.active && !host.closing
        color: Theme.card
        radius: host.wide ? 10 : 14
        border { color: host.wide ? Theme.border : "transparent"; width: 1 }
        width: host.wide ? Math.min(460, host.width - 80) : host.width
        // Narrow: the rounded bottom corners hang below the window edge.
        readonly property real hang: host.wide ? 0 : radius
        height: Math.min(flick.contentHeight + 48 + hang, host.wide ? host.height - 80 : host.height * 0.9)
        x: (host.width - width) / 2
        y: host.wide ? (host.height - height) / 2 : host.height - height + hang
        MouseArea { objectName: "sheetShield"; anchors.fill: parent }  // taps on the card do not dismiss it
        Accessible.role: Accessible.Dialog
        Accessible.ignored: !visible
        // A sheet may name itself with a `title`; sheets are of any type.
        function titleOf(sheet) { return sheet && sheet.title !== undefined ? sheet.title : "" }
        Accessible.name: titleOf(sheetLoader.item)
        // Shows where the focus is when the card holds it itself (a sheet with no control).
        FocusRing { radius: sheetCard.radius }
        // Inset by the focus ring's width less than the card's padding, so a full-width
        // control's ring is not cut off.
        Flickable {
            id: flick
            anchors { fill: parent; margins: 18; bottomMargin: 18 + sheetCard.hang }
            contentWidth: width
            contentHeight: sheetLoader.item ? (sheetLoader.item as Item).implicitHeight + 12 : 0
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Loader {
                id: sheetLoader
                objectName: "sheetContent"
                property var props: ({})
                active: false
                x: 6
                y: 6
                width: flick.width - 12
                onLoaded: {
                    for (const key in props) item[key] = props[key]
                    if (item.finished) item.finished.connect(function(result) { host.closeSheet(result) })
                    // Once laid out: its auto-focus field, else its first control, else the
                    // card itself, which a screen reader then announces by the sheet's title.
                    Qt.callLater(function() { if (sheetLoader.item) KeyFocus.enter(sheetCard) })
                }
            }
        }
    }

    Component {
        id: confirmComponent
        Column {
            id: confirmBody
            property string title
            property string message
            property string confirmLabel
            signal finished(var result)
            spacing: 14
            PlainText {
                width: parent.width
                Accessible.role: Accessible.Heading
                Accessible.name: text
                text: confirmBody.title
                color: Theme.cream
                wrapMode: Text.Wrap
                font { family: Theme.display; pixelSize: 24; weight: Font.DemiBold }
            }
            PlainText {
                width: parent.width
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: confirmBody.message
                color: Theme.secondary
                wrapMode: Text.Wrap
                font { family: Theme.body; pixelSize: 15 }
            }
            Row {
                anchors.right: parent.right
                spacing: 10
                OutlineBtn {
                    objectName: "confirmCancel"
                    text: L.t("Отмена", "Cancel")
                    action: function() { confirmBody.finished(false) }
                }
                SolidButton {
                    objectName: "confirmOk"
                    text: confirmBody.confirmLabel
                    fill: Theme.bad
                    ink: Theme.cream
                    action: function() { confirmBody.finished(true) }
                }
            }
        }
    }

    Rectangle {
        id: snack
        objectName: "snack"
        property string text
        property string actionLabel
        property var action: null
        visible: false
        width: Math.min(host.width - 32, snackRow.implicitWidth + 32)
        height: snackRow.implicitHeight + 24
        radius: 6
        color: Theme.cream
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: host.wide ? 24 : 88 }
        Row {
            id: snackRow
            anchors.centerIn: parent
            spacing: 18
            PlainText {
                objectName: "snackText"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !snack.visible
                text: snack.text
                color: Theme.background
                width: Math.min(implicitWidth, host.width - 160)
                wrapMode: Text.Wrap
                font { family: Theme.body; pixelSize: 14 }
                anchors.verticalCenter: parent.verticalCenter
            }
            PlainText {
                id: snackAction
                objectName: "snackAction"
                visible: snack.actionLabel !== ""
                text: snack.actionLabel.toUpperCase()
                color: Theme.bad
                font { family: Theme.mono; preferShaping: false; pixelSize: 12; weight: Font.Bold }
                anchors.verticalCenter: parent.verticalCenter
                activeFocusOnTab: true
                Keys.onPressed: (event) => snackRing.key(event)
                Accessible.role: Accessible.Button
                Accessible.name: snack.actionLabel
                Accessible.ignored: !snack.visible || !visible
                Accessible.onPressAction: press()
                function press() {
                    snack.visible = false
                    if (snack.action) snack.action.call(snack)
                }
                FocusRing { id: snackRing; radius: 2; onPressed: snackAction.press() }
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -8
                    onClicked: snackAction.press()
                }
            }
        }
        MouseArea { objectName: "snackDismiss"; anchors.fill: parent; z: -1; onClicked: snack.visible = false }
        Timer {
            id: snackTimer
            interval: 4000
            running: false
            onTriggered: if (snack.actionLabel === "") snack.visible = false
        }
    }
}
