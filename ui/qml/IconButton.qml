import QtQuick
import QtQuick.Controls
import Tolkara

// A borderless header button: a small icon with a tooltip.
Item {
    id: button

    property alias icon: glyph.source
    property alias iconColor: glyph.color
    property string tip
    signal clicked

    implicitWidth: 18
    implicitHeight: 18

    SvgIcon {
        id: glyph
        anchors.centerIn: parent
        width: 11
        height: 11
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }

    ToolTip.visible: mouse.containsMouse && button.tip !== ""
    ToolTip.delay: 600
    ToolTip.text: button.tip
}
