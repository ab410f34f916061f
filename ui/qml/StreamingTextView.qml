import QtQuick
import Tolkara

// A growing text revealed at a steady pace; the caller sets font and colour.
// The reveal state belongs to this item: it survives new texts and starts
// again from nothing when the item is made anew.
SelectableText {
    id: view

    property alias fullText: reveal.text
    property alias pace: reveal.pace
    readonly property alias revealing: reveal.revealing

    text: reveal.shownText

    StreamingText {
        id: reveal
    }
}
