import QtQuick
import Zanvi
import "../../theme"

// Route "/login": e-mail and password, or the Telegram bot.
AuthShell {
    id: page
    title: L.t("вход", "sign in")
    readonly property SignInPresenter presenter: Presenters.signIn(page)

    function submit() { presenter.signIn(email.text, password.text) }

    // An error left from an earlier attempt is not shown again.
    // Once the page is up: the error of the page left behind is not this one's.
    Timer { running: true; interval: 0; onTriggered: AuthState.clearError() }
    Connections {
        target: page.presenter
        function onDone() { page.backPressed() }
    }
    TelegramSignIn { presenter: page.presenter }

    SegmentToggle {
        objectName: "authToggle"
        width: parent.width
        labels: [L.t("Войти", "Sign in"), L.t("Регистрация", "Sign up")]
        index: 0
        action: function(index) { Pages.replace("/register") }
    }
    AuthTitle {
        width: parent.width
        title: L.t("Личный кабинет", "Your account")
        subtitle: L.t("Войдите, чтобы получить ключ подключения.", "Sign in to get your connection key.")
    }
    ErrorNote {
        objectName: "authError"
        width: parent.width
        visible: text !== ""
        text: page.presenter.error
    }
    Field {
        id: email
        objectName: "loginEmail"
        width: parent.width
        autoFocus: true
        label: "email"
        hint: "you@example.com"
        inputHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        // Enter goes on to the password while it is empty, else signs in.
        onSubmitted: {
            if (password.text === "") password.forceActiveFocus(Qt.TabFocusReason)
            else page.submit()
        }
    }
    Field {
        id: password
        objectName: "loginPassword"
        width: parent.width
        label: L.t("пароль", "password")
        hint: "••••••••"
        obscured: true
        onSubmitted: page.submit()
    }
    SolidButton {
        objectName: "signInButton"
        width: parent.width
        text: L.t("Войти", "Sign in")
        busy: AuthState.loading
        action: function() { page.submit() }
    }
    OutlineBtn {
        objectName: "telegramButton"
        width: parent.width
        icon: "send"
        text: L.t("Войти через Telegram", "Sign in with Telegram")
        action: page.presenter.telegramStarting ? null : function() { page.presenter.startTelegram() }
    }
    AuthLink {
        objectName: "toRegisterLink"
        anchors.horizontalCenter: parent.horizontalCenter
        label: L.t("Нет аккаунта? Зарегистрироваться", "No account? Sign up")
        onClicked: Pages.replace("/register")
    }

    bottomRow: [
        AuthLink {
            objectName: "forgotLink"
            label: L.t("Забыли пароль?", "Forgot password?")
            onClicked: Pages.push("/forgot-password")
        },
        AuthLink {
            objectName: "demoLink"
            label: L.t("Демо без входа", "Demo without signing in")
            onClicked: {
                page.presenter.continueAsGuest()
                // Back to the first screen of the app: every page above the shell closes.
                for (let depth = Pages.depth; depth > 0; --depth) Pages.pop()
            }
        }
    ]
}
