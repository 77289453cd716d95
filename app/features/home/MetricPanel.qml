import QtQuick
import Zanvi
import "../../theme"

// One metric by mode: a small label over its value.
Rectangle {
    id: metric
    objectName: "metricPanel"
    required property HomePresenter presenter
    implicitWidth: 160
    implicitHeight: 64
    radius: 8
    color: Theme.alpha(Theme.cream, 0.07)
    border { color: Theme.alpha(Theme.cream, 0.16); width: 1 }
    // Read out as one line: "traffic: 6.0 KB".
    Accessible.role: Accessible.StaticText
    Accessible.name: presenter.metricLabel + ": " + presenter.metricValue
    Column {
        anchors { left: parent.left; right: parent.right; leftMargin: 14; rightMargin: 10; verticalCenter: parent.verticalCenter }
        spacing: 4
        PlainText {
            objectName: "metricLabel"
            width: parent.width
            elide: Text.ElideRight
            text: metric.presenter.metricLabel
            color: Theme.alpha(Theme.cream, 0.55)
            font { family: Theme.mono; preferShaping: false; pixelSize: 10; letterSpacing: 0.8 }
            Accessible.ignored: true
        }
        PlainText {
            objectName: "metricValue"
            width: parent.width
            text: metric.presenter.metricValue
            color: Theme.cream
            elide: Text.ElideRight
            font { family: Theme.display; pixelSize: 20; weight: Font.DemiBold }
            Accessible.ignored: true
        }
    }
}
