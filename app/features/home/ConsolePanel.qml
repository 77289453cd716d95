pragma ComponentBehavior: Bound
import QtQuick
import Zanvi
import "../../theme"

// The tail of the console: header, the last n entries, and the prompt with its cursor.
Rectangle {
    id: panel
    objectName: "consolePanel"
    required property HomePresenter presenter
    property bool wide: false
    // The cursor blinks only while the home screen is seen.
    property bool shown: true
    readonly property int count: wide ? presenter.wideConsoleCount : presenter.narrowConsoleCount
    // The entries as consoleLine records (Qt 6.4 declares no list of value types). Bound to the
    // presenter's properties, so that each new line redraws the rows.
    readonly property var tail: presenter.consoleTail
    readonly property var lines: tail.slice(-count)
    // What an empty row shows.
    property consoleLine blank
    // Wide: padded with empty rows to n, so the panel keeps its height.
    readonly property int rows: wide && count >= 7 ? count : lines.length
    radius: 8
    color: Qt.rgba(0, 0, 0, 0.28)
    border { color: Theme.alpha(Theme.cream, 0.12); width: 1 }
    implicitHeight: column.implicitHeight + 24
    // Each line is read out whole: time, tone mark and text.
    Accessible.role: Accessible.Grouping
    Accessible.name: L.t("Консоль", "Console")

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 3
        Item {
            width: parent.width
            height: 18
            PlainText {
                text: "CONSOLE"
                color: Theme.alpha(Theme.cream, 0.6)
                font { family: Theme.mono; preferShaping: false; pixelSize: 10; weight: Font.Bold; letterSpacing: 1 }
            }
            PlainText {
                anchors.right: parent.right
                text: "zanvivpn.log"
                color: Theme.alpha(Theme.cream, 0.4)
                font { family: Theme.mono; preferShaping: false; pixelSize: 10 }
            }
        }
        // A fixed set of rows (the most any layout shows), so new lines never rebuild them.
        Repeater {
            model: panel.presenter.wideConsoleCount
            Row {
                id: line
                objectName: "consoleRow"
                required property int index
                readonly property bool filled: index < panel.lines.length
                readonly property consoleLine entry: filled ? panel.lines[index] : panel.blank
                visible: index < panel.rows
                width: column.width
                height: 17
                spacing: 8
                Accessible.role: Accessible.StaticText
                Accessible.name: line.filled ? line.entry.time + " " + line.entry.mark + " " + line.entry.text : ""
                Accessible.ignored: !line.filled
                opacity: line.filled ? (line.entry.newest ? 0.92 : 0.55) : 0
                PlainText {
                    text: line.entry.time
                    Accessible.ignored: true
                    color: Theme.cream
                    font { family: Theme.mono; preferShaping: false; pixelSize: 11 }
                }
                PlainText {
                    text: line.entry.mark
                    Accessible.ignored: true
                    color: line.entry.failure ? Theme.errorText : (line.entry.warning ? Theme.busy : Theme.cream)
                    font { family: Theme.mono; preferShaping: false; pixelSize: 11; weight: Font.Bold }
                }
                PlainText {
                    objectName: "consoleText"
                    width: Math.max(0, column.width - x)
                    text: line.entry.text
                    Accessible.ignored: true
                    color: Theme.cream
                    elide: Text.ElideRight
                    wrapMode: Text.NoWrap
                    maximumLineCount: 1
                    font { family: Theme.mono; preferShaping: false; pixelSize: 11 }
                }
            }
        }
        Row {
            spacing: 6
            height: 17
            PlainText {
                text: ">"
                color: Theme.cream
                font { family: Theme.mono; preferShaping: false; pixelSize: 11; weight: Font.Bold }
            }
            Rectangle {
                id: cursor
                objectName: "consoleCursor"
                property bool bright: true
                width: 7
                height: 13
                anchors.verticalCenter: parent.verticalCenter
                color: panel.presenter.mode === HomePresenter.Connecting ? Theme.cream : Theme.alpha(Theme.cream, 0.6)
                opacity: bright ? 0.9 : 0.15
                Timer {
                    interval: 530
                    repeat: true
                    running: panel.visible && panel.shown
                    // Shown again, the cursor starts bright.
                    onRunningChanged: if (running) cursor.bright = true
                    onTriggered: cursor.bright = !cursor.bright
                }
            }
        }
    }
}
