pragma ComponentBehavior: Bound
import QtQuick
import Zanvi
import "../../theme"

// The status block: label line, status word, session timer and the subline. The status word
// and the timer shrink together (to a third at the least) when `room`, the height the block
// may take, is shorter than their full size.
Column {
    id: hero
    required property HomePresenter presenter
    property bool wide: false
    property real room: 0
    spacing: wide ? 10 : 6

    readonly property bool timed: presenter.timerText !== ""
    readonly property int statusFull: wide ? 112 : 60
    readonly property int statusFullHeight: wide ? 118 : 64
    readonly property int timerFull: wide ? 64 : 44
    // What does not shrink: the label, the subline and the gaps.
    readonly property real fixedHeight: label.height + subline.height + (timed ? 3 : 2) * spacing
    readonly property real scalableHeight: statusFullHeight + (timed ? timerFullMetrics.height : 0)
    // A few units short of the room: the type's heights round up.
    readonly property real fit: room <= 0 ? 1
        : Math.max(0.35, Math.min(1, (room - 4 - fixedHeight) / scalableHeight))

    FontMetrics {
        id: timerFullMetrics
        font { family: Theme.display; pixelSize: hero.timerFull; weight: Font.Medium }
    }

    MonoLabel {
        id: label
        objectName: "heroLabel"
        slash: true
        text: L.t("соединение", "connection")
        color: Theme.alpha(Theme.cream, 0.75)
        slashColor: hero.presenter.mode === HomePresenter.Error ? Theme.errorText
                  : (hero.presenter.mode === HomePresenter.Ready ? Theme.alpha(Theme.cream, 0.45) : Theme.cream)
        size: hero.wide ? 13 : 11
    }
    PlainText {
        id: statusWord
        objectName: "statusWord"
        readonly property int fullSize: Math.round(hero.statusFull * hero.fit)
        width: hero.width
        height: Math.round(hero.statusFullHeight * hero.fit)
        text: hero.presenter.statusWord.toUpperCase()
        color: Theme.cream
        verticalAlignment: Text.AlignBottom
        Accessible.role: Accessible.StaticText
        Accessible.name: hero.presenter.statusWord
        // Shrunk in proportion to fit the width: one measurement at the full size, where a
        // fitting search would load a font for every size it tries.
        font {
            family: Theme.display
            weight: Font.Bold
            pixelSize: hero.width <= 0 || statusMetrics.advanceWidth <= hero.width ? fullSize
                     : Math.max(18, Math.floor(fullSize * (hero.width - 2) / statusMetrics.advanceWidth))
        }
        wrapMode: Text.NoWrap
        TextMetrics {
            id: statusMetrics
            font { family: Theme.display; pixelSize: statusWord.fullSize; weight: Font.Bold }
            text: statusWord.text
        }
    }
    // Figures of equal width: every character sits in a box as wide as a digit. Built while a
    // session runs: a fixed set of character boxes ("H:MM:SS" and longer fit), so the row is
    // never rebuilt while it runs, only its texts change. Read out whole, not by character.
    // (A repeater of at most one: Qt 6.4's Loader refuses a bound component.)
    Repeater {
        model: hero.timed ? 1 : 0
        Row {
            id: timer
            objectName: "sessionTimer"
            property string text: hero.presenter.timerText
            Accessible.role: Accessible.StaticText
            Accessible.name: L.t("время сеанса ", "session time ") + text
            TextMetrics {
                id: digit
                font { family: Theme.display; pixelSize: Math.round(hero.timerFull * hero.fit); weight: Font.Medium }
                text: "0"
            }
            Repeater {
                model: 9
                PlainText {
                    required property int index
                    visible: index < timer.text.length
                    width: visible ? (text === ":" ? digit.advanceWidth * 0.5 : digit.advanceWidth) : 0
                    horizontalAlignment: Text.AlignHCenter
                    text: timer.text.charAt(index)
                    color: Theme.cream
                    font: digit.font
                    Accessible.ignored: true
                }
            }
        }
    }
    // One line while connected, the exit address at its end whole: what gives way to a narrow
    // column is the text before it.
    Item {
        width: hero.width
        height: subline.height
        PlainText {
            id: subline
            objectName: "subline"
            Accessible.role: Accessible.StaticText
            Accessible.name: hero.presenter.subline
            width: exitPart.visible ? Math.min(implicitWidth, hero.width - exitPart.width) : hero.width
            text: hero.presenter.sublineLead
            color: hero.presenter.mode === HomePresenter.Error ? Theme.errorText : Theme.alpha(Theme.cream, 0.7)
            maximumLineCount: hero.presenter.mode === HomePresenter.Connected || hero.presenter.mode === HomePresenter.Connecting ? 1 : 2
            // One line is cut where the width ends, not at the last whole word before it.
            wrapMode: maximumLineCount === 1 ? Text.NoWrap : Text.Wrap
            elide: Text.ElideRight
            font { family: Theme.mono; preferShaping: false; pixelSize: hero.wide ? 13 : 11; weight: Font.Medium; letterSpacing: 0.9 }
        }
        PlainText {
            id: exitPart
            objectName: "sublineExit"
            visible: text !== ""
            x: subline.width
            width: Math.min(implicitWidth, hero.width)
            text: hero.presenter.sublineExit
            color: subline.color
            elide: Text.ElideRight
            font: subline.font
            Accessible.ignored: true
        }
    }
}
