import QtQuick
import QtQuick.Layouts

// What an empty list shows over its middle: a symbol and a title.
ColumnLayout {
    property string glyph
    property string title

    spacing: 6

    PlainText {
        Layout.alignment: Qt.AlignHCenter
        text: parent.glyph
        font.pixelSize: 34
        color: ChatStyle.secondary
    }
    PlainText {
        objectName: "emptyTitle"
        Layout.alignment: Qt.AlignHCenter
        text: parent.title
        font.pixelSize: ChatStyle.title3
        font.bold: true
        color: ChatStyle.secondary
    }
}
