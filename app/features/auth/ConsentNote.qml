pragma ComponentBehavior: Bound
import QtQuick
import Zanvi
import "../../theme"

// "By signing up you accept the terms and privacy policy", the two links opening the site's
// pages in the browser. The links are inside one wrapped, centred text; from the keyboard each
// is a stop of its own (Enter or Space opens it), drawn in cream while it has the focus.
Text {
    id: note
    required property SignInPresenter presenter
    function link(target, label, focused) {
        const shown = label.toUpperCase()
        return "<a href=\"" + target + "\">" + (focused ? "<font color=\"" + Theme.cream + "\">" + shown + "</font>" : shown) + "</a>"
    }
    function open(target) {
        AppFx.tap()
        if (target === "terms") presenter.openTerms()
        else presenter.openPrivacy()
    }
    text: L.t("Регистрируясь, вы принимаете ", "By signing up you accept the ").toUpperCase()
          + link("terms", L.t("условия", "terms"), terms.activeFocus && KeyFocus.cue)
          + L.t(" и ", " and ").toUpperCase()
          + link("privacy", L.t("политику конфиденциальности", "privacy policy"), privacy.activeFocus && KeyFocus.cue)
    Accessible.role: Accessible.StaticText
    Accessible.name: L.t("Регистрируясь, вы принимаете условия и политику конфиденциальности",
                         "By signing up you accept the terms and privacy policy")
    textFormat: Text.StyledText
    wrapMode: Text.Wrap
    horizontalAlignment: Text.AlignHCenter
    color: Theme.faint
    linkColor: Theme.secondary
    font { family: Theme.mono; preferShaping: false; pixelSize: 10; letterSpacing: 0.8 }
    onLinkActivated: function(target) { open(target) }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        cursorShape: note.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
    component NoteLink: Item {
        id: stop
        property string target
        property string label
        anchors.fill: parent
        activeFocusOnTab: true
        Keys.onPressed: (event) => ring.key(event)
        Accessible.role: Accessible.Link
        Accessible.name: label
        Accessible.onPressAction: note.open(target)
        onActiveFocusChanged: if (activeFocus) KeyFocus.reveal(note)
        // Pressed from the keyboard only; its ring stays undrawn, the link's colour shows it.
        FocusRing { id: ring; visible: false; onPressed: note.open(stop.target) }
    }
    NoteLink { id: terms; objectName: "termsLink"; target: "terms"; label: L.t("условия", "terms") }
    NoteLink { id: privacy; objectName: "privacyLink"; target: "privacy"; label: L.t("политику конфиденциальности", "privacy policy") }
}
