import QtQuick
import Zanvi
import "../../theme"

// The mascot in the connection's mood (or the pixel logo without animations), the web
// address and the tagline; strongest while protected.
Item {
    id: mark
    objectName: "brandMark"
    property QtObject presenter
    property bool wide: false
    // The mascot moves only while the home screen is seen.
    property bool shown: true
    opacity: presenter.brandStrength
    Behavior on opacity { NumberAnimation { duration: 500 } }
    Column {
        anchors.centerIn: parent
        spacing: mark.wide ? 14 : 8
        Item {
            readonly property real side: Math.max(48, Math.min(mark.height - caption.height - tagline.height - 30,
                                                               mark.wide ? 200 : 120))
            width: side
            height: side
            anchors.horizontalCenter: parent.horizontalCenter
            // Only the one shown exists: a hidden painted item would still draw its buffer.
            Loader {
                anchors.fill: parent
                sourceComponent: AppPrefs.animations ? mascot : logo
            }
            Component {
                id: mascot
                Mascot {
                    objectName: "mascot"
                    running: mark.shown
                    mood: mark.presenter.mascotMood
                }
            }
            Component {
                id: logo
                PixelLogo { objectName: "pixelLogo" }
            }
        }
        Text {
            id: caption
            anchors.horizontalCenter: parent.horizontalCenter
            text: Brand.siteCaption.toUpperCase()
            color: Theme.cream
            font { family: Theme.mono; preferShaping: false; pixelSize: mark.wide ? 22 : 15; weight: Font.Bold; letterSpacing: mark.wide ? 8 : 5 }
        }
        Text {
            id: tagline
            anchors.horizontalCenter: parent.horizontalCenter
            text: Brand.tagline
            color: Theme.alpha(Theme.cream, 0.6)
            font { family: Theme.body; pixelSize: mark.wide ? 14 : 12 }
        }
    }
}
