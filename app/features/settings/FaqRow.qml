import QtQuick
import Zanvi
import "../../theme"

// One question of the FAQ: its number, the question and an arrow; open, also its answer,
// which unfolds and folds over 200 ms.
Item {
    id: row
    property string number
    property string question
    property string answer
    property bool open: false
    property bool divider: true
    signal toggled()
    implicitHeight: header.height + answerBox.height
    function press() {
        AppFx.tap()
        row.toggled()
    }
    // A button Tab reaches (Enter or Space opens or closes it); Up and Down move between the
    // questions. Open, it reads as pressed, with the answer as its description.
    activeFocusOnTab: true
    Keys.onPressed: (event) => ring.key(event)
    Accessible.role: Accessible.Button
    Accessible.name: question
    Accessible.description: open ? answer : ""
    Accessible.checkable: true
    Accessible.checked: open
    Accessible.onPressAction: press()
    FocusRing { id: ring; radius: 0; group: row.parent; horizontal: false; onPressed: row.press() }

    Item {
        id: header
        width: parent.width
        height: Math.max(56, questionText.implicitHeight + 28)
        PlainText {
            id: numberText
            text: row.number
            color: Theme.faint
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            font { family: Theme.mono; preferShaping: false; pixelSize: 12; weight: Font.Medium }
        }
        PlainText {
            id: questionText
            text: row.question
            color: Theme.cream
            wrapMode: Text.Wrap
            anchors {
                left: numberText.right; leftMargin: 14
                right: arrow.left; rightMargin: 12
                verticalCenter: parent.verticalCenter
            }
            font { family: Theme.body; pixelSize: 15; weight: Font.Medium }
        }
        Icon {
            id: arrow
            name: "expand"
            size: 18
            color: Theme.secondary
            rotation: row.open ? 180 : 0
            anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            Behavior on rotation { NumberAnimation { duration: 200 } }
        }
    }
    Item {
        id: answerBox
        objectName: "faqAnswer"
        anchors.top: header.bottom
        width: parent.width
        height: row.open ? answerText.implicitHeight + 16 : 0
        visible: height > 0
        clip: true
        opacity: row.open ? 1 : 0
        Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
        Behavior on opacity { NumberAnimation { duration: 200 } }
        PlainText {
            id: answerText
            x: 16 + numberText.width + 14
            width: parent.width - x - 16
            text: row.answer
            color: Theme.secondary
            wrapMode: Text.Wrap
            lineHeight: 1.25
            font { family: Theme.body; pixelSize: 14 }
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: row.press()
    }
    Rectangle {
        visible: row.divider
        height: 1
        color: Theme.divider
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
    }
}
