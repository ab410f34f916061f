import QtQuick

// Read-only text the user can select with the mouse.
TextEdit {
    font.family: Theme.fontFamily
    textFormat: TextEdit.PlainText
    wrapMode: TextEdit.Wrap
    color: "white"
    readOnly: true
    selectByMouse: true
    selectionColor: Theme.faded(Theme.green, 0.45)
}
