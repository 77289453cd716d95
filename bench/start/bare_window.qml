import QtQuick

// The bare window the app's start is measured against: the same three font families and one
// line of text each.
Window {
    width: 1280
    height: 720
    visible: true
    color: "#0C0C0E"
    Column {
        anchors.centerIn: parent
        Text { text: "NOT PROTECTED"; color: "#F4F1EA"; font { family: "Oswald"; pixelSize: 96; weight: Font.Bold } }
        Text { text: "zanvi vpn 0.2.1"; color: "#F4F1EA"; font { family: "JetBrains Mono"; pixelSize: 12 } }
        Text { text: "Connect"; color: "#F4F1EA"; font { family: "IBM Plex Sans"; pixelSize: 15 } }
    }
}
