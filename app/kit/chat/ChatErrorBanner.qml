import QtQuick
import QtQuick.Layouts

// The error line of the chat pane and the thread sheet: the model's error
// text with a button that closes it, and one that acts on it when the owner
// names an action. The owner shows it while there is a text.
Rectangle {
    id: banner

    property string text
    property string actionText: ""

    signal dismiss()
    signal act()

    implicitHeight: errorRow.implicitHeight + 12 + 1
    color: ChatStyle.withAlpha(ChatStyle.orange, 0.12)

    RowLayout {
        id: errorRow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 6
        spacing: 8
        PlainText {
            text: "⚠"
            font.pixelSize: ChatStyle.callout
            color: ChatStyle.orange
        }
        PlainText {
            objectName: "errorText"
            Layout.fillWidth: true
            text: banner.text
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: ChatStyle.caption
            color: ChatStyle.primary
        }
        PlainButton {
            objectName: "errorAction"
            visible: banner.actionText.length > 0
            text: banner.actionText
            onClicked: banner.act()
        }
        SymbolButton {
            objectName: "errorDismiss"
            glyph: "×"
            filledCircle: true
            glyphSize: ChatStyle.title3
            colour: ChatStyle.secondary
            help: "Schließen"
            onClicked: banner.dismiss()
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
