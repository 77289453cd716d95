import QtQuick

// Every line the views draw: shown as typed, never as markup. Names of keys and servers, the
// core's lines and what the backend says come from outside; a "<img src=…>" among them must not
// make the window fetch anything. Rich text is only for the app's own fixed words.
Text {
    textFormat: Text.PlainText
}
