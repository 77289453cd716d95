import QtQuick
import Zanvi
import "../../theme"
import "../auth"
import "../mode"

// Tab 3: the account, the effects, the VPN options, the language and the "about" links.
Rectangle {
    id: page
    property bool back: false
    property bool wide: false
    signal backPressed()
    color: Theme.background
    readonly property SettingsPresenter presenter: Presenters.settings(page)

    function confirmSignOut() {
        const presenter = page.presenter
        Dialogs.confirmAction(L.t("Выйти из аккаунта?", "Sign out?"),
                              L.t("Подключение к сети Zanvi станет недоступно до следующего входа.",
                                  "The Zanvi network will be unavailable until you sign in again."),
                              L.t("Выйти", "Sign out"),
                              function(confirmed) { if (confirmed && presenter) presenter.signOut() })
    }
    function deleteAccount() {
        Dialogs.showSheet(deleteSheet, {})
    }

    Component { id: deleteSheet; DeleteAccountSheet {} }
    Component { id: referralSheet; ReferralSheet {} }

    ModeSheetOpener { id: modeSheetOpener }
    Connections {
        target: page.presenter
        function onModeSheetReady(helperStatus, vpnActive) { modeSheetOpener.open(helperStatus, vpnActive) }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + (page.wide ? 64 : 40)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ContentColumn {
            id: content
            maxWidth: 720
            x: AppLayout.pageSide(page.wide)
            y: AppLayout.pageTop
            width: flick.width - 2 * x
            height: implicitHeight
            Column {
                width: parent.width
                spacing: 26

                TopBar {
                    width: parent.width
                    title: L.t("Настройки", "Settings")
                    brand: true
                }

                SettingsCard {
                    width: parent.width
                    label: L.t("Аккаунт", "Account")
                    SettingsRow {
                        objectName: "signInRow"
                        visible: !page.presenter.signedIn
                        width: parent.width
                        icon: "personAdd"
                        title: L.t("Войти или зарегистрироваться", "Sign in or sign up")
                        subline: L.t("нужно для подключения к сети Zanvi", "required to connect to the Zanvi network")
                        divider: false
                        action: function() { Pages.push("/login") }
                    }
                    SettingsRow {
                        objectName: "settingsAccountRow"
                        visible: page.presenter.signedIn
                        width: parent.width
                        icon: "person"
                        title: page.presenter.email
                        subline: page.presenter.planLine
                        Tag {
                            objectName: "planTag"
                            text: page.presenter.planName
                            tone: page.presenter.paidPlan ? "solid" : "outline"
                        }
                    }
                    SettingsRow {
                        objectName: "inviteRow"
                        visible: page.presenter.signedIn
                        width: parent.width
                        icon: "gift"
                        title: L.t("Пригласить друга", "Invite a friend")
                        subline: L.t("+14 дней за оплатившего друга", "+14 days for a paying friend")
                        action: function() { Dialogs.showSheet(referralSheet, {}) }
                    }
                    SettingsRow {
                        objectName: "signOutRow"
                        visible: page.presenter.signedIn
                        width: parent.width
                        icon: "logout"
                        title: L.t("Выйти", "Sign out")
                        action: function() { page.confirmSignOut() }
                    }
                    SettingsRow {
                        objectName: "deleteAccountRow"
                        visible: page.presenter.signedIn
                        width: parent.width
                        icon: "trash"
                        title: L.t("Удалить аккаунт", "Delete account")
                        destructive: true
                        divider: false
                        action: function() { page.deleteAccount() }
                    }
                }

                Column {
                    width: parent.width
                    spacing: 10
                    SettingsCard {
                        width: parent.width
                        label: L.t("Эффекты", "Effects")
                        SettingsRow {
                            width: parent.width
                            icon: "sparkle"
                            title: L.t("Анимации", "Animations")
                            subline: L.t("заливка, маскот, пульс", "flood, mascot, pulse")
                            SquareSwitch {
                                objectName: "animationsSwitch"
                                checked: AppPrefs.animations
                                action: function(on) { AppPrefs.animations = on }
                            }
                        }
                        SettingsRow {
                            width: parent.width
                            icon: "glow"
                            title: L.t("Свечение рамки", "Edge glow")
                            subline: L.t("вспышка краёв при подключении", "edge flash on connect")
                            SquareSwitch {
                                objectName: "edgeGlowSwitch"
                                checked: AppPrefs.edgeGlow
                                action: function(on) { AppPrefs.edgeGlow = on }
                            }
                        }
                        SettingsRow {
                            width: parent.width
                            icon: "sound"
                            title: L.t("Звуки", "Sounds")
                            subline: L.t("низкий удар при подключении", "low thump on connect")
                            SquareSwitch {
                                objectName: "soundsSwitch"
                                checked: AppFx.sounds
                                action: function(on) { AppFx.sounds = on }
                            }
                        }
                        SettingsRow {
                            objectName: "testEffectRow"
                            width: parent.width
                            icon: "power"
                            title: L.t("Проверить эффект подключения", "Test the connect effect")
                            subline: L.t("звук сцепки", "latch sound")
                            divider: false
                            action: function() { AppFx.connected() }
                        }
                    }
                    PlainText {
                        width: parent.width
                        text: L.t("По умолчанию всё выключено. Включайте, что нравится — на компьютере анимации ничего не стоят.",
                                  "Everything is off by default. Turn on what you like — on a computer the animations cost nothing.")
                        color: Theme.faint
                        wrapMode: Text.Wrap
                        font { family: Theme.body; pixelSize: 13 }
                    }
                }

                SettingsCard {
                    width: parent.width
                    label: "VPN"
                    SettingsRow {
                        width: parent.width
                        icon: "power"
                        title: L.t("Подключаться при запуске", "Connect on launch")
                        subline: L.t("к выбранному серверу, если вы вошли", "to the selected server, if signed in")
                        SquareSwitch {
                            objectName: "autoConnectSwitch"
                            checked: AppPrefs.autoConnect
                            action: function(on) { AppPrefs.autoConnect = on }
                        }
                    }
                    SettingsRow {
                        width: parent.width
                        icon: "key"
                        title: L.t("Протокол", "Protocol")
                        subline: L.t("для провайдера — обычный https", "looks like ordinary https to your isp")
                        Tag { text: "vless · tls"; tone: "outline" }
                    }
                    SettingsRow {
                        width: parent.width
                        icon: "lock"
                        title: L.t("Блокировать интернет, если VPN отключится", "Block the internet if the VPN drops")
                        subline: page.presenter.killSwitchLine
                        SquareSwitch {
                            objectName: "killSwitchSwitch"
                            checked: AppPrefs.killSwitch
                            action: function(on) { page.presenter.setKillSwitch(on) }
                        }
                    }
                    SettingsRow {
                        width: parent.width
                        visible: AppPrefs.killSwitch
                        icon: "wifi"
                        title: L.t("Пускать в локальную сеть", "Allow the local network")
                        subline: L.t("принтеры, общие папки и роутер во время блокировки", "printers, shares and the router while blocked")
                        SquareSwitch {
                            objectName: "killSwitchLanSwitch"
                            checked: AppPrefs.killSwitchLan
                            action: function(on) { AppPrefs.killSwitchLan = on }
                        }
                    }
                    SettingsRow {
                        objectName: "protectionModeRow"
                        width: parent.width
                        icon: "globe"
                        title: L.t("Режим защиты", "Protection mode")
                        subline: page.presenter.modeLine
                        divider: false
                        action: function() { page.presenter.openMode() }
                        Tag {
                            objectName: "modeTag"
                            text: page.presenter.tunnel ? L.t("туннель", "tunnel") : L.t("прокси", "proxy")
                            tone: page.presenter.tunnel ? "green" : "outline"
                        }
                    }
                }

                Column {
                    width: parent.width
                    spacing: 10
                    SectionLabel { width: parent.width; text: L.t("Язык", "Language") }
                    SegmentToggle {
                        objectName: "languageToggle"
                        width: parent.width
                        height: 40
                        labels: [L.t("Как в системе", "System"), "Русский", "English"]
                        index: page.presenter.languageIndex
                        action: function(index) { page.presenter.selectLanguage(index) }
                    }
                }

                SettingsCard {
                    width: parent.width
                    label: L.t("О приложении", "About")
                    SettingsRow {
                        objectName: "faqRow"
                        width: parent.width
                        icon: "help"
                        title: L.t("Вопросы и ответы", "FAQ")
                        action: function() { Pages.push("/faq") }
                    }
                    SettingsRow {
                        objectName: "supportRow"
                        width: parent.width
                        icon: "send"
                        title: L.t("Поддержка", "Support")
                        subline: page.presenter.supportLine
                        external: true
                        action: function() { page.presenter.openSupport() }
                    }
                    SettingsRow {
                        objectName: "privacyRow"
                        width: parent.width
                        icon: "lock"
                        title: L.t("Конфиденциальность", "Privacy policy")
                        external: true
                        action: function() { page.presenter.openPrivacy() }
                    }
                    SettingsRow {
                        objectName: "termsRow"
                        width: parent.width
                        icon: "doc"
                        title: L.t("Условия использования", "Terms of use")
                        external: true
                        action: function() { page.presenter.openTerms() }
                    }
                    SettingsRow {
                        objectName: "coreLogRow"
                        width: parent.width
                        icon: "doc"
                        title: L.t("Журнал ядра", "Core log")
                        subline: page.presenter.coreLogPath
                        sublineCaps: page.presenter.coreLogPathInCaps
                        external: true
                        action: function() { page.presenter.openCoreLog() }
                    }
                    SettingsRow {
                        width: parent.width
                        icon: "info"
                        title: L.t("Версия", "Version")
                        divider: false
                        PlainText {
                            objectName: "versionText"
                            text: page.presenter.version
                            color: Theme.secondary
                            font { family: Theme.mono; preferShaping: false; pixelSize: 12 }
                        }
                    }
                }

                PlainText {
                    objectName: "settingsFooter"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: Brand.siteCaption + " · " + Brand.tagline
                    color: Theme.faint
                    font { family: Theme.mono; preferShaping: false; pixelSize: 11; letterSpacing: 0.8 }
                }
            }
        }
    }
}
