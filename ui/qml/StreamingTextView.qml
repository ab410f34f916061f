import QtQuick
import Tolkara

// A growing text revealed at a steady pace; the caller sets font and colour.
// With more revealed than maximumLines hold, its end is shown behind "…".
// The reveal state belongs to this item: it survives new texts and starts
// again from nothing when the item is made anew.
PanelText {
    id: view

    property alias fullText: reveal.text
    property alias pace: reveal.pace
    readonly property alias revealing: reveal.revealing
    property int maximumLines: 0

    text: TextFit.elideStart(reveal.shownText, font, width, maximumLines)

    StreamingText {
        id: reveal
    }
}
