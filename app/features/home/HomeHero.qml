import QtQuick
import Zanvi
import "../../theme"

// The status block: label line, status word, session timer and the subline.
Column {
    id: hero
    property QtObject presenter
    property bool wide: false
    spacing: wide ? 10 : 6

    MonoLabel {
        slash: true
        text: L.t("соединение", "connection")
        color: Theme.alpha(Theme.cream, 0.75)
        slashColor: hero.presenter.mode === "error" ? Theme.errorText
                  : (hero.presenter.mode === "ready" ? Theme.alpha(Theme.cream, 0.45) : Theme.cream)
        size: hero.wide ? 13 : 11
    }
    Text {
        objectName: "statusWord"
        width: hero.width
        height: hero.wide ? 118 : 64
        text: hero.presenter.statusWord.toUpperCase()
        color: Theme.cream
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 18
        verticalAlignment: Text.AlignBottom
        font { family: Theme.display; pixelSize: hero.wide ? 112 : 60; weight: Font.Bold }
        wrapMode: Text.NoWrap
    }
    // Figures of equal width: every character sits in a box as wide as a digit.
    Row {
        id: timer
        objectName: "sessionTimer"
        property string text: hero.presenter.timerText
        visible: text !== ""
        TextMetrics {
            id: digit
            font { family: Theme.display; pixelSize: hero.wide ? 64 : 44; weight: Font.Medium }
            text: "0"
        }
        // A fixed set of character boxes ("H:MM:SS" and longer fit): the row is never rebuilt
        // while the session runs, only its texts change.
        Repeater {
            model: 9
            Text {
                visible: index < timer.text.length
                width: visible ? (text === ":" ? digit.advanceWidth * 0.5 : digit.advanceWidth) : 0
                horizontalAlignment: Text.AlignHCenter
                text: timer.text.charAt(index)
                color: Theme.cream
                font: digit.font
            }
        }
    }
    Text {
        objectName: "subline"
        width: hero.width
        text: hero.presenter.subline
        color: hero.presenter.mode === "error" ? Theme.errorText : Theme.alpha(Theme.cream, 0.7)
        maximumLineCount: hero.presenter.mode === "connected" || hero.presenter.mode === "connecting" ? 1 : 2
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        font { family: Theme.mono; pixelSize: hero.wide ? 13 : 11; weight: Font.Medium; letterSpacing: 0.9 }
    }
}
