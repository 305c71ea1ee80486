import QtQuick
import QtQuick.Layouts
import Tavrin.Kit

// One conversation of the sidebar: avatar with the online dot, title with the
// pin and mute marks, preview, time of the last message and unread badge.
Item {
    id: row

    property SessionModel session: null
    property string kind: ""
    property string title: ""
    property var unreadCount: 0
    property var lastMessage
    property var lastMessageAt
    property var avatarPath
    property bool muted: false
    property bool pinned: false
    property bool isOnline: false
    // A row action (archiving on hover) takes the corner of time and badge.
    property bool actionShown: false

    property color accent: AppPalette.accent
    property color secondary: AppPalette.secondary
    property color background: AppPalette.surface

    readonly property bool hasUnread: Number(unreadCount) >= 1
    readonly property bool hasPreview: lastMessage !== undefined && lastMessage !== null
                                       && String(lastMessage).length > 0
    readonly property bool hasTime: lastMessageAt !== undefined && lastMessageAt !== null
                                    && String(lastMessageAt).length > 0

    implicitHeight: layout.implicitHeight + 6
    implicitWidth: layout.implicitWidth

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.topMargin: 3
        anchors.bottomMargin: 3
        spacing: 10

        Item {
            Layout.preferredWidth: 38
            Layout.preferredHeight: 38
            Layout.alignment: Qt.AlignVCenter

            ConversationAvatar {
                anchors.fill: parent
                session: row.session
                path: row.avatarPath === undefined || row.avatarPath === null ? "" : row.avatarPath
                fallbackText: row.title
                size: 38
                accent: row.accent
            }

            // The dot sits over the avatar's bottom-trailing edge, ringed in the
            // window's colour.
            Rectangle {
                objectName: "onlineDot"
                visible: row.isOnline
                width: 15
                height: 15
                radius: width / 2
                color: row.background
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.rightMargin: -2
                anchors.bottomMargin: -2

                Rectangle {
                    anchors.centerIn: parent
                    width: 11
                    height: 11
                    radius: width / 2
                    color: AppPalette.green
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            RowLayout {
                Layout.fillWidth: true
                spacing: 4

                NameText {
                    objectName: "titel"
                    text: row.title
                    color: AppPalette.primary
                    font.pixelSize: 13
                    font.weight: Font.Medium
                }
                PlainText {
                    objectName: "pinMark"
                    visible: row.pinned
                    text: "\u{1F4CC}"
                    font.pixelSize: 10
                    color: row.secondary
                    Accessible.name: "Angeheftet"
                }
                PlainText {
                    objectName: "muteMark"
                    visible: row.muted
                    text: "\u{1F515}"
                    font.pixelSize: 10
                    color: row.secondary
                    Accessible.name: "Stumm"
                }
                Item {
                    Layout.fillWidth: true
                }
            }

            Text {
                objectName: "vorschau"
                Layout.fillWidth: true
                visible: row.hasPreview
                text: row.hasPreview ? String(row.lastMessage) : ""
                font.pixelSize: 12
                color: row.secondary
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
        }

        Item {
            Layout.minimumWidth: 6
            Layout.preferredWidth: 6
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignVCenter
            spacing: 4
            opacity: row.actionShown ? 0 : 1

            PlainText {
                objectName: "zeit"
                Layout.alignment: Qt.AlignRight
                visible: row.hasTime
                text: row.hasTime ? ListFormat.listenZeit(String(row.lastMessageAt)) : ""
                font.pixelSize: 10
                color: row.hasUnread ? row.accent : row.secondary
            }

            Rectangle {
                objectName: "badge"
                Layout.alignment: Qt.AlignRight
                visible: row.hasUnread
                implicitWidth: Math.max(badgeText.implicitWidth + 12, implicitHeight)
                implicitHeight: badgeText.implicitHeight + 4
                radius: implicitHeight / 2
                color: row.muted ? row.secondary : row.accent

                PlainText {
                    id: badgeText
                    objectName: "badgeText"
                    anchors.centerIn: parent
                    text: String(row.unreadCount)
                    font.pixelSize: 10
                    font.bold: true
                    color: AppPalette.textOnAccent
                }
            }

            Item {
                objectName: "stummPlatz"
                visible: !row.hasUnread && row.muted
                implicitHeight: 1
                implicitWidth: 1
            }
        }
    }
}
