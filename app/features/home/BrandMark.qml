pragma ComponentBehavior: Bound
import QtQuick
import Zanvi
import "../../theme"

// The mascot in the connection's mood (or the pixel logo without animations), the web
// address and the tagline; strongest while protected. The figure takes the height left by the
// texts, and the address shrinks to the width; with too little room for a figure the mark is
// left out rather than drawn over its neighbours.
Item {
    id: mark
    objectName: "brandMark"
    required property HomePresenter presenter
    property bool wide: false
    // The mascot moves only while the home screen is seen.
    property bool shown: true
    opacity: presenter.brandStrength
    Behavior on opacity { NumberAnimation { duration: 500 } }

    readonly property real side: Math.min(height - caption.height - tagline.height - 2 * content.spacing,
                                          wide ? 200 : 120, width)
    Column {
        id: content
        objectName: "brandContent"
        visible: mark.side >= 40
        anchors.centerIn: parent
        width: mark.width
        spacing: mark.wide ? 14 : 8
        Item {
            width: mark.side
            height: mark.side
            anchors.horizontalCenter: parent.horizontalCenter
            // Only the one shown exists: a hidden painted item would still draw its buffer.
            // (Repeaters of at most one: Qt 6.4's Loader refuses a bound component.)
            Repeater {
                model: AppPrefs.animations ? 1 : 0
                Mascot {
                    objectName: "mascot"
                    anchors.fill: parent
                    running: mark.shown
                    mood: mark.presenter.mascotMood
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "Zanvi VPN"
                }
            }
            Repeater {
                model: AppPrefs.animations ? 0 : 1
                PixelLogo {
                    objectName: "pixelLogo"
                    anchors.fill: parent
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "Zanvi VPN"
                }
            }
        }
        PlainText {
            id: caption
            readonly property real fullSize: mark.wide ? 22 : 15
            readonly property real fit: Math.min(1, mark.width / Math.max(1, captionMetrics.advanceWidth))
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            // The scale above comes from one measure; glyph advances do not scale evenly with
            // the size (Windows hints them to whole pixels), so the box has the last word.
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 8
            text: Brand.siteCaption.toUpperCase()
            color: Theme.cream
            font { family: Theme.mono; preferShaping: false; pixelSize: Math.max(8, Math.floor(fullSize * fit)); weight: Font.Bold
                   letterSpacing: (mark.wide ? 8 : 5) * fit }
            TextMetrics {
                id: captionMetrics
                text: caption.text
                font { family: Theme.mono; preferShaping: false; pixelSize: caption.fullSize; weight: Font.Bold
                       letterSpacing: mark.wide ? 8 : 5 }
            }
        }
        PlainText {
            id: tagline
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: Brand.tagline
            color: Theme.alpha(Theme.cream, 0.6)
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font { family: Theme.body; pixelSize: mark.wide ? 14 : 12 }
        }
    }
}
