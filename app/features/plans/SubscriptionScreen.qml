import QtQuick
import Zanvi
import "../../qml"

// Stands in until this screen is built.
PlaceholderPage {
    title: L.t("Тарифы", "Plans")
}
