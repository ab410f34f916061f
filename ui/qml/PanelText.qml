import QtQuick

// Caption text: never interpreted as markup, wrapped to the available width.
Text {
    font.family: Theme.fontFamily
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    color: "white"
}
