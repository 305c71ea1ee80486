import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// "Später senden": the chat's draft (shared with the composer), attachments
// uploaded ahead, and the send time. "Planen" hands everything to the chat
// model and closes at once; the outcome shows in the chat.
SheetPopup {
    id: sheet

    required property var chatModel
    // The chosen send time: an hour from when the sheet was made.
    property date date: new Date(Date.now() + 3600 * 1000)
    // The earliest send time, taken anew while the sheet is shown.
    property date frühestens: new Date(Date.now() + 60 * 1000)

    width: 440

    Timer {
        interval: 15000
        repeat: true
        running: sheet.visible
        onTriggered: sheet.frühestens = new Date(Date.now() + 60 * 1000)
    }

    FileDialogOnDemand {
        id: importer
        dialogName: "scheduleImporter"
        title: "Anhang wählen"
        nameFilters: ["Bilder (*.png *.jpg *.jpeg *.gif *.heic *.webp)", "PDF-Dokumente (*.pdf)",
                      "Alle Dateien (*)"]
        onAccepted: file => sheet.chatModel.stageScheduleAttachment(file)
    }

    contentItem: ColumnLayout {
        id: body
        spacing: 14

        Item { Layout.preferredHeight: 6 }

        PlainText {
            Layout.leftMargin: 20
            text: "Später senden"
            font.pixelSize: ChatStyle.headline
            font.bold: true
            color: ChatStyle.primary
        }

        ScheduleTextArea {
            id: draftBox
            objectName: "scheduleDraft"
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.fillWidth: true
            text: sheet.chatModel.draft
            onTextChanged: if (text !== sheet.chatModel.draft) sheet.chatModel.draft = text
        }

        ColumnLayout {
            objectName: "stagedList"
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.fillWidth: true
            visible: sheet.chatModel.scheduleStaged.length > 0
            spacing: 6
            Repeater {
                model: sheet.chatModel.scheduleStaged
                delegate: RowLayout {
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    spacing: 8
                    CloudSymbol {
                        name: "paperclip"
                        font.pixelSize: ChatStyle.callout
                    }
                    Text {
                        Layout.fillWidth: true
                        text: CloudTexts.neutralised(modelData.originalName)
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        font.pixelSize: ChatStyle.callout
                        color: ChatStyle.primary
                    }
                    PlainButton {
                        objectName: "removeStaged_" + index
                        text: "✖"
                        textColor: ChatStyle.secondary
                        Accessible.name: "Entfernen"
                        onClicked: sheet.chatModel.removeStaged(index)
                    }
                }
            }
        }

        RowLayout {
            Layout.leftMargin: 20
            spacing: 8
            Button {
                objectName: "stageButton"
                text: "📎 Anhang"
                enabled: !sheet.chatModel.isStaging
                onClicked: importer.open()
            }
            BusyIndicator {
                visible: sheet.chatModel.isStaging
                running: visible
                implicitWidth: 20
                implicitHeight: 20
            }
        }

        SendTimePicker {
            objectName: "sendTimePicker"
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
                objectName: "scheduleCancel"
                text: "Abbrechen"
                onClicked: sheet.close()
            }
            // The prominent button, so that "Planen" plainly shows when it
            // cannot act.
            ProminentButton {
                objectName: "schedulePlan"
                text: "Planen"
                enabled: sheet.chatModel.canSchedule
                onClicked: sheet.plan()
            }
        }
    }

    function plan() {
        if (!chatModel.canSchedule) return
        chatModel.scheduleSend(date)
        close()
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.opened && !draftBox.field.activeFocus
        onActivated: sheet.plan()
    }
}
