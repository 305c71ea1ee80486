import QtQuick
import QtQuick.Layouts

// The line above the composer while a reply or an edit is pending.
Rectangle {
    id: banner
    property string title
    property string body
    property bool isEdit: false

    signal cancel()

    implicitHeight: row.implicitHeight + 12 + 1
    color: "transparent"

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 6
        spacing: 8

        PlainText {
            objectName: "contextSymbol"
            text: banner.isEdit ? "✎" : "↩"
            font.pixelSize: ChatStyle.title3
            color: ChatStyle.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            PlainText {
                objectName: "contextTitle"
                Layout.fillWidth: true
                elide: Text.ElideRight
                text: banner.title
                font.pixelSize: ChatStyle.caption
                font.bold: true
                color: ChatStyle.primary
            }
            Text {
                objectName: "contextBody"
                Layout.fillWidth: true
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
                text: banner.body
                font.pixelSize: ChatStyle.caption
                color: ChatStyle.secondary
            }
        }
        SymbolButton {
            objectName: "contextCancel"
            glyph: "×"
            filledCircle: true
            glyphSize: ChatStyle.title3
            colour: ChatStyle.secondary
            help: "Abbrechen"
            onClicked: banner.cancel()
        }
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: ChatStyle.withAlpha(ChatStyle.secondary, 0.25)
    }
}
