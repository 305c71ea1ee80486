import QtQuick

// Where a right click opens a row's context menu. An item of its own over the
// row: a TapHandler on a clickable row itself lets the row take the right
// button's press for a click as well (Qt 6.4), so the row would switch, open
// or select as the menu comes up.
Item {
    id: area

    signal tapped()

    anchors.fill: parent

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: area.tapped()
    }
}
