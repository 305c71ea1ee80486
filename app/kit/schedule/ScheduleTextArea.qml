import QtQuick
import QtQuick.Controls

// The text of a scheduled message: "Nachricht…", rounded border, two to six
// lines high, then it scrolls.
ScrollView {
    id: box

    property alias text: area.text
    readonly property alias field: area

    implicitHeight: Math.min(6, Math.max(2, area.lineCount)) * 20 + 14

    TextArea {
        textFormat: TextEdit.PlainText
        id: area
        placeholderText: "Nachricht…"
        wrapMode: TextArea.Wrap
        font.pixelSize: ChatStyle.body
        background: Rectangle {
            radius: 6
            color: area.palette.base
            border.width: area.activeFocus ? 2 : 1
            border.color: area.activeFocus ? area.palette.highlight : area.palette.mid
        }
    }
}
