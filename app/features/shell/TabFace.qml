import QtQuick
import Zanvi
import "../../theme"

// How the navigation names and draws a tab, in the side column and the bottom bar alike.
QtObject {
    required property int tab
    readonly property string label: {
        switch (tab) {
        case NavState.Home: return L.t("Главная", "Home")
        case NavState.Servers: return L.t("Серверы", "Servers")
        case NavState.Plans: return L.t("Тарифы", "Plans")
        case NavState.Settings: return L.t("Настройки", "Settings")
        }
        return L.t("Ключи", "Keys")
    }
    readonly property string icon: {
        switch (tab) {
        case NavState.Home: return "home"
        case NavState.Servers: return "globe"
        case NavState.Plans: return "tag"
        case NavState.Settings: return "sliders"
        }
        return "key"
    }
    // The selected tab's icon is drawn filled, where the icon has a filled form.
    readonly property bool fills: tab !== NavState.Settings
}
