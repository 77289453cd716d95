import QtQuick
import Zanvi
import "../../theme"

// "By signing up you accept the terms and privacy policy", the two links opening the site's
// pages in the browser.
Text {
    id: note
    property QtObject presenter
    function link(target, label) { return "<a href=\"" + target + "\">" + label.toUpperCase() + "</a>" }
    text: L.t("Регистрируясь, вы принимаете ", "By signing up you accept the ").toUpperCase()
          + link("terms", L.t("условия", "terms"))
          + L.t(" и ", " and ").toUpperCase()
          + link("privacy", L.t("политику конфиденциальности", "privacy policy"))
    textFormat: Text.StyledText
    wrapMode: Text.Wrap
    horizontalAlignment: Text.AlignHCenter
    color: Theme.faint
    linkColor: Theme.secondary
    font { family: Theme.mono; preferShaping: false; pixelSize: 10; letterSpacing: 0.8 }
    onLinkActivated: function(target) {
        AppFx.tap()
        if (target === "terms") presenter.openTerms()
        else presenter.openPrivacy()
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        cursorShape: note.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
