import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// One file of the cloud picker: thumbnail or symbol, name, size, "freigegeben"
// for another's file, the reason of its verdict, and the action the verdict
// allows. Everything comes from the row's roles (CloudFileRows); nothing is
// computed while it draws.
Item {
    id: fileRow

    required property var model

    signal sendCopy(var record)
    signal share(var record, bool leavesE2e)

    objectName: "file_" + model.fileId
    height: 50

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 10

        Item {
            Layout.preferredWidth: 34
            Layout.preferredHeight: 34
            ThumbnailPicture {
                id: picture
                anchors.fill: parent
                radius: 4
                picture: fileRow.model.picture
            }
            CloudSymbol {
                anchors.fill: parent
                visible: !picture.hasPicture
                name: fileRow.model.symbol
                font.pixelSize: ChatStyle.title3
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: fileRow.model.name
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                color: ChatStyle.primary
            }
            Row {
                spacing: 6
                PlainText {
                    text: fileRow.model.sizeText
                    font.pixelSize: ChatStyle.caption
                    color: ChatStyle.secondary
                }
                PlainText {
                    visible: !fileRow.model.mine
                    text: "freigegeben"
                    font.pixelSize: ChatStyle.caption2
                    color: ChatStyle.secondary
                }
                PlainText {
                    objectName: "reason"
                    visible: fileRow.model.reasonText.length > 0
                    text: fileRow.model.reasonText
                    font.pixelSize: ChatStyle.caption2
                    color: ChatStyle.orange
                }
            }
        }

        Button {
            objectName: "sendCopy"
            visible: fileRow.model.mode === "copy"
            text: "Senden"
            highlighted: true
            onClicked: fileRow.sendCopy(fileRow.model.record)
        }
        Button {
            objectName: "share"
            visible: fileRow.model.mode === "share"
            text: "Freigeben"
            onClicked: fileRow.share(fileRow.model.record, fileRow.model.leavesE2e)
        }
        PlainText {
            objectName: "noAction"
            visible: fileRow.model.mode !== "copy" && fileRow.model.mode !== "share"
            text: "—"
            color: ChatStyle.secondary
        }
    }
}
