import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// "Geplante Nachrichten": the conversation's pending scheduled messages by
// send time, each with "Bearbeiten" and "Löschen" (no confirmation).
SheetPopup {
    id: listSheet

    required property var chatModel
    // The entry whose edit sheet is shown, or undefined.
    property var editing: undefined
    readonly property var editSheet: editLoader.item ? editLoader.item.sheet : null

    width: 420
    height: Math.max(340, Math.min(560, 80 + list.contentHeight))

    contentItem: ColumnLayout {
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            PlainText {
                text: "Geplante Nachrichten"
                font.pixelSize: ChatStyle.headline
                font.bold: true
                color: ChatStyle.primary
            }
            Item { Layout.fillWidth: true }
            PlainButton {
                objectName: "scheduledDone"
                text: "Fertig"
                onClicked: listSheet.close()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: ChatStyle.withAlpha(ChatStyle.secondary, 0.25)
        }

        ListView {
            id: list
            objectName: "scheduledList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: count > 0
            clip: true
            model: listSheet.chatModel.scheduled
            delegate: RowLayout {
                id: row
                required property var modelData
                width: list.width - 24
                x: 12
                spacing: 10
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    Layout.bottomMargin: 8
                    spacing: 4
                    Text {
                        Layout.fillWidth: true
                        text: row.modelData.displayBody
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font.pixelSize: ChatStyle.body
                        color: ChatStyle.primary
                    }
                    RowLayout {
                        spacing: 6
                        CloudSymbol {
                            name: "clock"
                            font.pixelSize: ChatStyle.caption
                        }
                        PlainText {
                            text: row.modelData.zeit
                            font.pixelSize: ChatStyle.caption
                            color: ChatStyle.secondary
                        }
                        PlainText {
                            objectName: "failedMark"
                            visible: row.modelData.status === "failed"
                            text: "· fehlgeschlagen"
                            font.pixelSize: ChatStyle.caption
                            color: ChatStyle.failure
                        }
                    }
                }
                ToolButton {
                    objectName: "entryMenu_" + row.modelData.id
                    Layout.alignment: Qt.AlignTop
                    text: "⋯"
                    onClicked: entryMenu.popup()
                    Menu {
                        id: entryMenu
                        MenuItem {
                            text: "✏️ Bearbeiten"
                            onTriggered: listSheet.editing = row.modelData
                        }
                        MenuItem {
                            text: "🗑️ Löschen"
                            palette.windowText: ChatStyle.failure
                            onTriggered: listSheet.chatModel.cancelScheduled(row.modelData.id)
                        }
                    }
                }
            }
        }

        ColumnLayout {
            objectName: "scheduledEmpty"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: list.count === 0
            spacing: 10
            Item { Layout.fillHeight: true }
            CloudSymbol {
                Layout.alignment: Qt.AlignHCenter
                name: "calendar.badge.clock"
                font.pixelSize: ChatStyle.title2 * 2
            }
            PlainText {
                Layout.alignment: Qt.AlignHCenter
                text: "Keine geplanten Nachrichten"
                color: ChatStyle.secondary
                font.pixelSize: ChatStyle.body
            }
            Item { Layout.fillHeight: true }
        }
    }

    Loader {
        id: editLoader
        active: listSheet.editing !== undefined
        sourceComponent: Item {
            readonly property alias sheet: editSheet
            EditScheduleSheet {
                id: editSheet
                objectName: "editScheduleSheet"
                chatModel: listSheet.chatModel
                scheduled: listSheet.editing
                onClosed: Qt.callLater(() => { listSheet.editing = undefined })
            }
        }
    }
}
