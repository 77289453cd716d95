import QtQuick
import Zanvi
import "../../theme"

// Route "/forgot-password": asks for a reset e-mail; once sent, only the confirmation remains.
AuthShell {
    id: page
    title: L.t("сброс пароля", "password reset")
    readonly property PasswordResetPresenter presenter: Presenters.passwordReset(page)

    function submit() { presenter.submit(email.text) }

    AuthTitle {
        width: parent.width
        title: L.t("Восстановление пароля", "Password recovery")
        subtitle: page.presenter.sent ? L.t("Проверьте почту.", "Check your inbox.")
                                      : L.t("Пришлём ссылку для сброса пароля на email.",
                                            "We will email you a password reset link.")
    }
    ErrorNote {
        objectName: "resetError"
        width: parent.width
        visible: text !== ""
        text: page.presenter.error
    }
    Field {
        id: email
        objectName: "resetEmail"
        width: parent.width
        autoFocus: true
        visible: !page.presenter.sent
        label: "email"
        hint: "you@example.com"
        inputHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        onSubmitted: page.submit()
    }
    SolidButton {
        objectName: "sendLinkButton"
        width: parent.width
        visible: !page.presenter.sent
        text: L.t("Отправить ссылку", "Send link")
        busy: page.presenter.sending
        action: function() { page.submit() }
    }
    PlainText {
        objectName: "resetSentText"
        width: parent.width
        visible: page.presenter.sent
        text: page.presenter.sentText
        color: Theme.cream
        wrapMode: Text.Wrap
        lineHeight: 1.2
        font { family: Theme.body; pixelSize: 15 }
    }
    AuthLink {
        objectName: "backToSignInLink"
        anchors.horizontalCenter: parent.horizontalCenter
        label: L.t("Назад ко входу", "Back to sign in")
        onClicked: page.backPressed()
    }
}
