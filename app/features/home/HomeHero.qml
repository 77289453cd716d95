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
        id: statusWord
        objectName: "statusWord"
        readonly property int fullSize: hero.wide ? 112 : 60
        width: hero.width
        height: hero.wide ? 118 : 64
        text: hero.presenter.statusWord.toUpperCase()
        color: Theme.cream
        verticalAlignment: Text.AlignBottom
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
    // never rebuilt while it runs, only its texts change.
    Loader {
        active: hero.presenter.timerText !== ""
        visible: active
        sourceComponent: Row {
            id: timer
            objectName: "sessionTimer"
            property string text: hero.presenter.timerText
            TextMetrics {
                id: digit
                font { family: Theme.display; pixelSize: hero.wide ? 64 : 44; weight: Font.Medium }
                text: "0"
            }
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
    }
    Text {
        objectName: "subline"
        width: hero.width
        text: hero.presenter.subline
        color: hero.presenter.mode === "error" ? Theme.errorText : Theme.alpha(Theme.cream, 0.7)
        maximumLineCount: hero.presenter.mode === "connected" || hero.presenter.mode === "connecting" ? 1 : 2
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        font { family: Theme.mono; preferShaping: false; pixelSize: hero.wide ? 13 : 11; weight: Font.Medium; letterSpacing: 0.9 }
    }
}
