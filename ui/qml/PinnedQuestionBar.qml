import QtQuick
import Tolkara

// The interviewer's current question, kept above the scrolling captions.
Rectangle {
    id: bar

    required property CaptionStore store
    required property AppSettings settings

    readonly property int displayMode: settings.displayMode
    readonly property real fontSize: settings.fontSize

    visible: settings.pinQuestion && store.pinnedQuestion.length > 0
    implicitHeight: visible ? row.implicitHeight + 14 : 0
    color: Theme.faded(Theme.green, 0.1)

    Row {
        id: row
        x: 14
        y: 7
        width: bar.width - 28
        spacing: 8

        SvgIcon {
            objectName: "pinnedIcon"
            y: 2
            width: bar.fontSize - 5
            height: bar.fontSize - 5
            source: Theme.questionIcon
            color: Theme.faded(Theme.green, 0.75)
        }

        Column {
            width: row.width - row.spacing - (bar.fontSize - 5)
            spacing: 2

            PanelText {
                objectName: "pinnedSource"
                width: parent.width
                visible: bar.displayMode !== DisplayModes.translationOnly
                text: bar.store.pinnedSourceText
                font.pixelSize: Theme.questionSourceSize(bar.fontSize)
                color: Theme.questionSource
            }

            PanelText {
                objectName: "pinnedTranslation"
                width: parent.width
                visible: bar.displayMode !== DisplayModes.sourceOnly
                         && bar.store.pinnedTranslationText !== ""
                text: bar.store.pinnedTranslationText
                font.pixelSize: Theme.questionTranslationSize(bar.fontSize)
                font.weight: Font.DemiBold
                color: Theme.questionTranslation
            }
        }
    }

    Divider {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
