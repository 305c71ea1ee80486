import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// "Geplante Nachricht bearbeiten": the text exactly as typed and the send
// time of one entry; "Speichern" (or Return outside the text) always sends
// both. A time that is already past or close stays as it is until the user
// changes it.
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

        PlainText {
            Layout.leftMargin: 20
            text: "Geplante Nachricht bearbeiten"
            font.pixelSize: ChatStyle.headline
            font.bold: true
            color: ChatStyle.primary
        }

        ScheduleTextArea {
            id: bodyBox
            objectName: "editBody"
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.fillWidth: true
            text: sheet.scheduled.body
        }

        SendTimePicker {
            objectName: "editTimePicker"
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.fillWidth: true
            minimum: sheet.frühestens
            followsMinimum: false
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
                onClicked: sheet.save()
            }
        }
    }

    function save() {
        chatModel.rescheduleOrEdit(scheduled.id, date, bodyBox.text)
        close()
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.opened && !bodyBox.field.activeFocus
        onActivated: sheet.save()
    }
}
