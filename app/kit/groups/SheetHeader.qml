import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The header row of a list sheet: its title, a flexible space, the sheet's
// own buttons and the button that closes it.
RowLayout {
    id: header

    property string title
    property string closeText: "Fertig"
    default property alias tools: toolRow.data

    signal closeClicked()

    Layout.fillWidth: true
    Layout.margins: 12
    spacing: 10

    PlainText {
        objectName: "sheetTitle"
        Layout.fillWidth: true
        text: header.title
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: ChatStyle.headline
        font.bold: true
        color: ChatStyle.primary
    }
    Row {
        id: toolRow
        spacing: 10
    }
    PlainButton {
        objectName: "sheetClose"
        text: header.closeText
        onClicked: header.closeClicked()
    }
}
