import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// The latest activities of the signed-in user: a tap marks the entry read in
// the background, opens its conversation and closes the sheet; "Alle gelesen"
// marks everything. Unread counts go to the list model's activityUnread.
SheetPopup {
    id: sheet

    required property var session
    property var unreadTarget: null

    readonly property alias model: feedModel

    signal openRequested(var conversationId)

    width: 440
    height: 500

    ActivityModel {
        id: feedModel
        session: sheet.session
        unreadTarget: sheet.unreadTarget
    }

    Component.onCompleted: feedModel.load()

    contentItem: ColumnLayout {
        spacing: 0

        SheetHeader {
            title: "Aktivität"
            onCloseClicked: sheet.close()
            PlainButton {
                objectName: "markAllRead"
                text: "Alle gelesen"
                enabled: feedModel.hasUnread
                onClicked: feedModel.markAll()
            }
        }
        SheetErrorText {
            objectName: "activityError"
            text: feedModel.errorMessage
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            ListView {
                id: entries
                objectName: "activityList"
                anchors.fill: parent
                model: feedModel.activities
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: ItemDelegate {
                    id: entry
                    objectName: "activity_" + model.id
                    width: entries.width
                    topPadding: 4
                    bottomPadding: 4
                    onClicked: {
                        feedModel.markOpened(model.id)
                        sheet.openRequested(model.conversationId)
                        sheet.close()
                    }
                    contentItem: RowLayout {
                        spacing: 8
                        Rectangle {
                            objectName: "unreadDot"
                            Layout.alignment: Qt.AlignTop
                            Layout.topMargin: 6
                            implicitWidth: 8
                            implicitHeight: 8
                            radius: 4
                            color: model.isUnread ? ChatStyle.accent : "transparent"
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 4
                                NameText {
                                    text: model.actorName
                                    font.pixelSize: ChatStyle.callout
                                    font.bold: true
                                    color: ChatStyle.primary
                                }
                                PlainText {
                                    objectName: "verb"
                                    text: model.verb
                                    font.pixelSize: ChatStyle.callout
                                    color: ChatStyle.secondary
                                }
                                Item { Layout.fillWidth: true }
                                PlainText {
                                    text: model.time
                                    font.pixelSize: ChatStyle.caption2
                                    color: ChatStyle.secondary
                                }
                            }
                            NameText {
                                visible: model.conversationName.length > 0
                                text: model.conversationName
                                font.pixelSize: ChatStyle.caption
                                color: ChatStyle.secondary
                            }
                            PlainText {
                                Layout.fillWidth: true
                                visible: model.messageBody.length > 0
                                text: model.messageBody
                                maximumLineCount: 2
                                wrapMode: Text.Wrap
                                elide: Text.ElideRight
                                font.pixelSize: ChatStyle.callout
                                color: ChatStyle.secondary
                            }
                        }
                    }
                }
            }
            BusyIndicator {
                anchors.centerIn: parent
                visible: feedModel.isLoading
                running: visible
            }
            EmptyListState {
                objectName: "noActivity"
                anchors.centerIn: parent
                visible: !feedModel.isLoading && entries.count === 0
                glyph: "🔔"
                title: "Keine Aktivität"
            }
        }
    }
}
