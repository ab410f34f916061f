import QtQuick
import Tolkara

// Caption text: never interpreted as markup, wrapped to the available width,
// every line of the same whole-pixel height so that views can cut between
// lines.
Text {
    font.family: Theme.fontFamily
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    lineHeightMode: Text.FixedHeight
    lineHeight: TextFit.lineHeight(font)
    color: "white"
}
