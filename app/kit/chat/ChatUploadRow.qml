import QtQuick
import QtQuick.Controls

// Above the typing line: while a video is prepared for its upload, a small
// spinner and what is being done ("Video wird verkleinert …").
Item {
    id: uploadRow

    property string hint

    objectName: "uploadRow"
    implicitHeight: visible ? Math.max(spinner.height, hintText.implicitHeight) + 2 : 0
    implicitWidth: row.implicitWidth

    Row {
        id: row
        x: 14
        spacing: 8
        BusyIndicator {
            id: spinner
            objectName: "uploadRowSpinner"
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            padding: 0
            running: uploadRow.visible
        }
        PlainText {
            id: hintText
            objectName: "uploadHint"
            anchors.verticalCenter: parent.verticalCenter
            text: uploadRow.hint
            font.pixelSize: ChatStyle.caption
            color: ChatStyle.secondary
        }
    }
}
