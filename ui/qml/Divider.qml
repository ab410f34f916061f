import QtQuick

Rectangle {
    implicitHeight: 1
    color: Theme.separator
    opacity: 0.25
}
