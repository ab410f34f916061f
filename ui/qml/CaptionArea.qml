import QtQuick
import Tolkara

// The newest caption lines and the text still being spoken, kept scrolled to
// the bottom. Dragging anywhere in it moves the panel.
Item {
    id: area

    required property CaptionStore store
    required property AppSettings settings

    readonly property bool showsTail: settings.displayMode !== DisplayModes.translationOnly
                                      && store.pendingSource !== ""
    // Cleared when the user scrolls up, set again by new text.
    property bool followsBottom: true

    function scrollToBottom() {
        flick.contentY = Math.max(0, flick.contentHeight - flick.height)
    }

    Connections {
        target: area.store
        function onLineCountChanged() {
            area.followsBottom = true
            area.scrollToBottom()
        }
        function onPendingSourceChanged() {
            area.followsBottom = true
            area.scrollToBottom()
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: stack.height + 20
        boundsBehavior: Flickable.StopAtBounds
        onContentHeightChanged: if (area.followsBottom) area.scrollToBottom()
        onHeightChanged: if (area.followsBottom) area.scrollToBottom()
        onMovementEnded: area.followsBottom = atYEnd

        Column {
            id: stack
            x: 14
            y: 10
            width: flick.width - 28
            height: Math.max(80, implicitHeight)
            spacing: 10

            PanelText {
                objectName: "statusLine"
                width: stack.width
                visible: area.store.statusMessage !== ""
                text: area.store.statusMessage
                font.pixelSize: area.settings.fontSize - 3
                color: Theme.faded(Theme.yellow, 0.9)
            }

            Repeater {
                model: RecentLinesModel {
                    sourceModel: area.store.lines
                    limit: area.settings.visibleLines
                }
                delegate: CaptionLineView {
                    objectName: "captionLine"
                    width: stack.width
                    displayMode: area.settings.displayMode
                    fontSize: area.settings.fontSize
                }
            }

            StreamingTextView {
                objectName: "pendingTail"
                width: stack.width
                visible: area.showsTail
                fullText: area.showsTail ? area.store.pendingSource : ""
                pace: area.settings.revealPace
                font.pixelSize: area.settings.fontSize
                color: Theme.white(0.55)
            }
        }
    }

    WindowDragHandle {
        objectName: "captionDragHandle"
        anchors.fill: flick
    }
}
