import QtQuick
import Zanvi
import "../../theme"

// Route "/register": a new account with e-mail and password.
AuthShell {
    id: page
    title: L.t("регистрация", "sign up")
    readonly property SignInPresenter presenter: Presenters.signIn(page)

    function submit() { presenter.signUp(email.text, password.text, repeat.text) }

    // An error left from an earlier attempt is not shown again.
    // Once the page is up: the error of the page left behind is not this one's.
    Timer { running: true; interval: 0; onTriggered: AuthState.clearError() }
    Connections {
        target: page.presenter
        function onDone() { page.backPressed() }
    }

    SegmentToggle {
        objectName: "authToggle"
        width: parent.width
        labels: [L.t("Войти", "Sign in"), L.t("Регистрация", "Sign up")]
        index: 1
        action: function(index) { Pages.replace("/login") }
    }
    AuthTitle {
        width: parent.width
        title: L.t("Регистрация", "Sign up")
        subtitle: L.t("Аккаунт нужен, чтобы подключиться к сети Zanvi.",
                      "You need an account to connect to the Zanvi network.")
    }
    ErrorNote {
        objectName: "authError"
        width: parent.width
        visible: text !== ""
        text: page.presenter.error
    }
    Field {
        id: email
        objectName: "registerEmail"
        width: parent.width
        autoFocus: true
        label: "email"
        hint: "you@example.com"
        inputHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
    }
    Field {
        id: password
        objectName: "registerPassword"
        width: parent.width
        label: L.t("пароль", "password")
        hint: L.t("Не короче 8 символов", "At least 8 characters")
        obscured: true
    }
    Field {
        id: repeat
        objectName: "registerRepeat"
        width: parent.width
        label: L.t("повторите пароль", "repeat password")
        hint: "••••••••"
        obscured: true
        onSubmitted: page.submit()
    }
    SolidButton {
        objectName: "registerButton"
        width: parent.width
        text: L.t("Зарегистрироваться", "Create account")
        busy: AuthState.loading
        action: function() { page.submit() }
    }
    AuthLink {
        objectName: "toLoginLink"
        anchors.horizontalCenter: parent.horizontalCenter
        label: L.t("Уже есть аккаунт? Войти", "Already have an account? Sign in")
        onClicked: Pages.replace("/login")
    }
    ConsentNote {
        objectName: "consentNote"
        width: parent.width
        presenter: page.presenter
    }
}
