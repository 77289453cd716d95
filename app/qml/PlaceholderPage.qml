import QtQuick
import Zanvi
import "../theme"

// A page whose feature arrives with a later update; it says so.
Rectangle {
    id: page
    property string title
    property bool back: false
    property bool wide: false
    signal backPressed()
    color: Theme.background
    ContentColumn {
        anchors {
            fill: parent; leftMargin: AppLayout.pageSide(page.wide)
            rightMargin: AppLayout.pageSide(page.wide); topMargin: AppLayout.pageTop; bottomMargin: 28
        }
        Column {
            width: parent.width
            spacing: 18
            TopBar {
                width: parent.width
                title: page.title
                back: page.back
                brand: true
                onBackPressed: page.backPressed()
            }
            DarkCard {
                width: parent.width
                height: note.implicitHeight + 40
                PlainText {
                    id: note
                    objectName: "placeholderNote"
                    anchors { fill: parent; margins: 20 }
                    text: L.t("Этот раздел появится в одном из следующих обновлений.",
                              "This section arrives in a later update.")
                    color: Theme.secondary
                    wrapMode: Text.Wrap
                    font { family: Theme.body; pixelSize: 15 }
                }
            }
        }
    }
}
