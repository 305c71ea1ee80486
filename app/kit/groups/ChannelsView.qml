import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// The channels of a group: a tap opens the channel's own conversation through
// the main window; managers create and delete channels, an admin turns them
// on. Rights are the group record's as the sheet was opened.
SheetPopup {
    id: sheet

    required property var session
    required property var group

    readonly property alias model: channelsModel

    signal openRequested(var conversationId)

    width: 380
    height: 440

    ChannelsModel {
        id: channelsModel
        session: sheet.session
        group: sheet.group
    }

    Component.onCompleted: channelsModel.load()

    function submitName() {
        channelsModel.create(nameField.text)
        nameField.text = ""
    }

    contentItem: ColumnLayout {
        spacing: 0

        SheetHeader {
            title: "# Kanäle"
            onCloseClicked: sheet.close()
        }
        SheetErrorText {
            objectName: "channelsError"
            text: channelsModel.errorMessage
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: channelsModel.channelsEnabled
            clip: true

            ListView {
                id: channels
                objectName: "channelList"
                anchors.fill: parent
                model: channelsModel.channels
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: ItemDelegate {
                    id: channel
                    objectName: "channel_" + model.id
                    width: channels.width
                    onClicked: {
                        sheet.openRequested(model.id)
                        sheet.close()
                    }
                    ContextMenuArea {
                        enabled: model.deletable
                        onTapped: channelMenu.popup()
                    }
                    Menu {
                        id: channelMenu
                        MenuItem {
                            objectName: "deleteChannel"
                            text: "Kanal löschen"
                            palette.windowText: ChatStyle.failure
                            onTriggered: channelsModel.deleteChannel(model.id)
                        }
                    }
                    contentItem: RowLayout {
                        spacing: 6
                        PlainText {
                            text: "#"
                            font.pixelSize: ChatStyle.body
                            color: ChatStyle.secondary
                        }
                        PlainText {
                            Layout.fillWidth: true
                            text: model.title
                            elide: Text.ElideRight
                            font.pixelSize: ChatStyle.body
                            color: ChatStyle.primary
                        }
                        Rectangle {
                            objectName: "unreadBadge"
                            visible: model.unreadCount >= 1
                            implicitWidth: Math.max(badge.implicitWidth + 12, implicitHeight)
                            implicitHeight: badge.implicitHeight + 4
                            radius: height / 2
                            color: ChatStyle.accent
                            PlainText {
                                id: badge
                                anchors.centerIn: parent
                                text: model.unreadCount
                                font.pixelSize: ChatStyle.caption2
                                font.bold: true
                                color: "white"
                            }
                        }
                    }
                }
            }
            BusyIndicator {
                anchors.centerIn: parent
                visible: channelsModel.isLoading && channels.count === 0
                running: visible
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 10
            spacing: 8
            visible: channelsModel.channelsEnabled && channelsModel.canManage
            RoundedTextField {
                id: nameField
                objectName: "channelName"
                Layout.fillWidth: true
                placeholderText: "Neuer Kanal…"
                onAccepted: sheet.submitName()
            }
            Button {
                objectName: "createChannel"
                text: "Anlegen"
                enabled: !channelsModel.working && !SignInText.isBlank(nameField.text)
                onClicked: sheet.submitName()
            }
        }

        ColumnLayout {
            objectName: "channelsOff"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 12
            visible: !channelsModel.channelsEnabled
            spacing: 12
            Item { Layout.fillHeight: true }
            PlainText {
                Layout.alignment: Qt.AlignHCenter
                text: "#"
                font.pixelSize: 40
                font.bold: true
                color: ChatStyle.secondary
            }
            PlainText {
                Layout.alignment: Qt.AlignHCenter
                text: "Kanäle sind für diese Gruppe nicht aktiviert."
                color: ChatStyle.secondary
                font.pixelSize: ChatStyle.body
            }
            ProminentButton {
                objectName: "enableChannels"
                Layout.alignment: Qt.AlignHCenter
                visible: channelsModel.canEnable
                busy: channelsModel.working
                enabled: !channelsModel.working
                text: "Kanäle aktivieren"
                onClicked: channelsModel.enableChannels()
            }
            Item { Layout.fillHeight: true }
        }
    }
}
