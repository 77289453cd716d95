pragma ComponentBehavior: Bound
import QtQuick
import Zanvi
import "../../theme"

// One plan: name and tag, the price line, the features and the button. `fill` puts the button
// at the card's bottom when the card is taller than its content (side by side, equal heights).
Rectangle {
    id: card
    property planCard plan
    property bool fill: false
    signal pressed()
    objectName: "planCard_" + plan.id
    implicitHeight: body.implicitHeight + button.height + 60
    radius: 10
    color: plan.frame === PlanLook.Featured ? "#1E1213" : Theme.card
    border {
        color: plan.frame === PlanLook.Own ? Theme.cream : (plan.frame === PlanLook.Featured ? Theme.purchase : Theme.border)
        width: plan.frame === PlanLook.Plain ? 1 : 1.5
    }

    Column {
        id: body
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }
        spacing: 14
        Item {
            width: parent.width
            height: nameText.implicitHeight
            PlainText {
                id: nameText
                text: card.plan.name
                color: Theme.cream
                font { family: Theme.display; pixelSize: 24; weight: Font.DemiBold }
            }
            Tag {
                objectName: "planTag_" + card.plan.id
                visible: card.plan.tag !== PlanLook.None
                anchors { right: parent.right; verticalCenter: nameText.verticalCenter }
                text: card.plan.tagText
                tone: card.plan.tag === PlanLook.Yours ? "solid" : "red"
            }
        }
        Column {
            width: parent.width
            spacing: 2
            PlainText {
                objectName: "planPrice_" + card.plan.id
                text: card.plan.price
                color: Theme.cream
                font { family: Theme.display; pixelSize: 40; weight: Font.Bold }
            }
            PlainText {
                objectName: "planSubline_" + card.plan.id
                width: parent.width
                text: card.plan.subline
                color: Theme.secondary
                wrapMode: Text.Wrap
                font { family: Theme.mono; preferShaping: false; pixelSize: 11; weight: Font.Medium; letterSpacing: 0.9 }
            }
        }
        Column {
            width: parent.width
            spacing: 8
            Repeater {
                model: card.plan.features
                Row {
                    id: feature
                    required property string modelData
                    // Made with its text before the repeater places it: no parent yet.
                    width: parent ? parent.width : 0
                    spacing: 10
                    Rectangle {
                        width: 6; height: 6
                        anchors.verticalCenter: parent.verticalCenter
                        color: card.plan.popular ? Theme.purchase : Theme.cream
                    }
                    PlainText {
                        width: parent.width - 16
                        text: feature.modelData
                        color: Theme.cream
                        wrapMode: Text.Wrap
                        font { family: Theme.body; pixelSize: 14 }
                    }
                }
            }
        }
    }

    // The plan's button, solid or outlined. (Repeaters of at most one: Qt 6.4's Loader refuses a
    // bound component.)
    Item {
        id: button
        anchors {
            left: parent.left; right: parent.right; margins: 20
            top: card.fill ? undefined : body.bottom
            topMargin: 20
            bottom: card.fill ? parent.bottom : undefined
            bottomMargin: 20
        }
        height: 52
        Repeater {
            model: card.plan.button === PlanLook.Outline ? 0 : 1
            SolidButton {
                anchors.fill: parent
                objectName: "planButton_" + card.plan.id
                text: card.plan.buttonLabel
                busy: card.plan.busy
                fill: card.plan.button === PlanLook.Purchase ? Theme.purchase : Theme.cream
                ink: card.plan.button === PlanLook.Purchase ? Theme.cream : Theme.background
                action: card.plan.actionable ? function() { card.pressed() } : null
            }
        }
        Repeater {
            model: card.plan.button === PlanLook.Outline ? 1 : 0
            OutlineBtn {
                anchors.fill: parent
                objectName: "planButton_" + card.plan.id
                text: card.plan.buttonLabel
                action: card.plan.actionable ? function() { card.pressed() } : null
            }
        }
    }
}
