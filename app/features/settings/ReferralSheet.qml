import QtQuick
import Zanvi
import "../../theme"

// Invite a friend: the invitation link with its figures, copied or shared through Telegram.
// Fetches once per opening.
Column {
    id: sheet
    objectName: "referralSheet"
    readonly property string title: L.t("Пригласить друга", "Invite a friend")  // names the dialog
    signal finished(var result)
    readonly property ReferralPresenter presenter: Presenters.referral(sheet)
    readonly property int phase: presenter.phase

    Component.onCompleted: presenter.fetch()

    SheetFrame {
        width: parent.width
        PlainText {
            width: parent.width
            text: L.t("ПРИГЛАСИТЬ ДРУГА", "INVITE A FRIEND")
            color: Theme.cream
            font { family: Theme.display; pixelSize: 24; weight: Font.DemiBold }
        }
        PlainText {
            width: parent.width
            text: L.t("Друг регистрируется по вашей ссылке и оплачивает тариф — вам +14 дней к подписке. Без ограничений по числу друзей.",
                      "A friend signs up with your link and pays for a plan — you get +14 days. No limit on friends.")
            color: Theme.secondary
            wrapMode: Text.Wrap
            lineHeight: 1.2
            font { family: Theme.body; pixelSize: 15 }
        }
        Item {
            objectName: "referralLoading"
            visible: sheet.phase === ReferralPresenter.Loading
            width: parent.width
            height: 48
            Spinner { anchors.centerIn: parent; size: 20 }
        }
        ErrorNote {
            objectName: "referralError"
            visible: sheet.phase === ReferralPresenter.Failed
            width: parent.width
            text: L.t("Не удалось загрузить реферальную ссылку", "Could not load the referral link")
        }
        Column {
            visible: sheet.phase === ReferralPresenter.Ready
            width: parent.width
            spacing: 14
            Rectangle {
                width: parent.width
                height: linkText.implicitHeight + 24
                radius: 6
                color: Theme.background
                border { color: Theme.border; width: 1 }
                TextEdit {
                    id: linkText
                    objectName: "referralLink"
                    anchors { fill: parent; margins: 12 }
                    text: sheet.presenter.linkText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    color: Theme.cream
                    selectionColor: Theme.alpha(Theme.cream, 0.3)
                    font { family: Theme.mono; preferShaping: false; pixelSize: 13 }
                }
            }
            Row {
                width: parent.width
                Repeater {
                    model: [
                        { name: "invitedCount", value: sheet.presenter.invited, label: L.t("приглашено", "invited") },
                        { name: "paidCount", value: sheet.presenter.paid, label: L.t("оплатили", "paid") },
                        { name: "daysEarnedCount", value: sheet.presenter.daysEarned, label: L.t("дней получено", "days earned") }
                    ]
                    Column {
                        id: stat
                        required property var modelData
                        width: parent.width / 3
                        spacing: 2
                        PlainText {
                            objectName: stat.modelData.name
                            text: String(stat.modelData.value)
                            color: Theme.cream
                            font { family: Theme.display; pixelSize: 28; weight: Font.Bold }
                        }
                        MonoLabel { text: stat.modelData.label; size: 10 }
                    }
                }
            }
            SolidButton {
                objectName: "copyLinkButton"
                width: parent.width
                icon: sheet.presenter.copied ? "check" : "copy"
                text: sheet.presenter.copied ? L.t("Скопировано", "Copied") : L.t("Скопировать ссылку", "Copy link")
                action: sheet.presenter.hasLink ? function() { sheet.presenter.copy() } : null
            }
            OutlineBtn {
                objectName: "shareButton"
                width: parent.width
                icon: "send"
                text: L.t("Отправить в Telegram", "Share via Telegram")
                action: sheet.presenter.hasLink ? function() { sheet.presenter.share() } : null
            }
        }
    }
}
