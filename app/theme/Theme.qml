pragma Singleton
import QtQuick
import Zanvi

// Colour roles, type faces and the tones of the connection.
QtObject {
    readonly property color background: "#0C0C0E"
    readonly property color card: "#151518"
    readonly property color border: "#2A2A30"
    readonly property color divider: "#222226"
    readonly property color cream: "#F4F1EA"
    readonly property color secondary: "#8E8B86"
    readonly property color faint: "#5B5A58"
    readonly property color good: "#3FE0A8"
    readonly property color busy: "#FF8A33"
    readonly property color bad: "#FF4433"
    readonly property color errorText: "#FFB4A8"
    readonly property color errorFill: "#3A1412"
    readonly property color purchase: "#E5231B"
    readonly property color greenFill: "#12352A"

    readonly property string display: "Oswald"
    readonly property string body: "IBM Plex Sans"
    // Set with preferShaping: false wherever it is used: a monospaced face has no kerning, and
    // its texts (labels, codes, the console) need none of its ligatures, so they skip the shaper.
    readonly property string mono: "JetBrains Mono"

    // The base (darkest) colour of a surface in a ConnectionLook tone.
    function toneBase(tone: int): color {
        return tone === ConnectionLook.Green ? "#07301F" : (tone === ConnectionLook.Amber ? "#4A2206" : "#3A0B09")
    }
    // The connection's colour in a ConnectionLook tone.
    function toneColour(tone: int): color {
        return tone === ConnectionLook.Green ? good : (tone === ConnectionLook.Amber ? busy : bad)
    }
    function alpha(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    readonly property int wideFrom: 760
}
