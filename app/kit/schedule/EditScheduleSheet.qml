import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// "Geplante Nachricht bearbeiten": the text exactly as typed and the send
// time of one entry; "Speichern" always sends both.
SheetPopup {
    id: sheet

    required property var chatModel
    // The entry as the list shows it: {id, body, scheduledAt, …}
    required property var scheduled
    property date date: new Date(scheduled.scheduledAt * 1000)
    property date frühestens: new Date(Date.now() + 60 * 1000)

    width: 440

    Timer {
        interval: 15000
        repeat: true
        running: sheet.visible
        onTriggered: sheet.frühestens = new Date(Date.now() + 60 * 1000)
    }

    contentItem: ColumnLayout {
        id: body
        spacing: 14

        Item { Layout.preferredHeight: 6 }

        Text {
            Layout.leftMargin: 20
            text: "Geplante Nachricht bearbeiten"
            font.pixelSize: ChatStyle.headline
            font.bold: true
            color: ChatStyle.primary
        }

        ScrollView {
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(6, Math.max(2, bodyField.lineCount)) * 20 + 14
            TextArea {
                id: bodyField
                objectName: "editBody"
                placeholderText: "Nachricht…"
                wrapMode: TextArea.Wrap
                font.pixelSize: ChatStyle.body
                text: sheet.scheduled.body
                background: Rectangle {
                    radius: 6
                    color: bodyField.palette.base
                    border.width: bodyField.activeFocus ? 2 : 1
                    border.color: bodyField.activeFocus ? bodyField.palette.highlight
                                                        : bodyField.palette.mid
                }
            }
        }

        SendTimePicker {
            objectName: "editTimePicker"
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.fillWidth: true
            minimum: sheet.frühestens
            dateTime: sheet.date
            onDateTimeChanged: sheet.date = dateTime
        }

        RowLayout {
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 20
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            Button {
                objectName: "editCancel"
                text: "Abbrechen"
                onClicked: sheet.close()
            }
            Button {
                objectName: "editSave"
                text: "Speichern"
                highlighted: true
                onClicked: {
                    sheet.chatModel.rescheduleOrEdit(sheet.scheduled.id, sheet.date, bodyField.text)
                    sheet.close()
                }
            }
        }
    }
}
