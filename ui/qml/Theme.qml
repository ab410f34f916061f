pragma Singleton
import QtQuick

// Colours and the font of the caption panel, drawn for its dark card.
QtObject {
    readonly property color green: "#30d158"
    readonly property color yellow: "#ffd60a"
    readonly property color orange: "#ff9f0a"
    readonly property color secondaryLabel: Qt.rgba(235 / 255, 235 / 255, 245 / 255, 0.6)
    readonly property color separator: Qt.rgba(84 / 255, 84 / 255, 88 / 255, 0.6)
    // Simplified Chinese glyph forms; Latin text is covered by the same family.
    readonly property string fontFamily: "Noto Sans CJK SC"

    function white(alpha) {
        return Qt.rgba(1, 1, 1, alpha)
    }

    function faded(colour, alpha) {
        return Qt.rgba(colour.r, colour.g, colour.b, alpha)
    }
}
