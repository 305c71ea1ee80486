import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The chat pane's title bar: the conversation with its status line in the
// middle, the conversation's tools at the end. Tools whose sheets the owner
// cannot open yet stay hidden.
Rectangle {
    id: toolbar

    property string title
    // The avatar's server path (the conversation's, else the partner's) and
    // the session it loads through.
    property string avatarPath
    property var session: null
    // "direct", "group" or "channel".
    property string kind
    property var partnerId
    property var onlineUserIds: []
    property string typingText
    property bool connected: true

    property bool canOpenGroupInfo: false
    property bool canOpenPartnerInfo: false
    property bool canSchedule: false
    property int scheduledCount: 0
    property bool canOpenSecureChat: false
    property bool canOpenChannels: false

    readonly property bool isGroupLike: kind === "group" || kind === "channel"
    readonly property string statusText: typingText.length > 0 ? typingText
        : !connected ? "Verbinde …"
        : kind === "direct" && partnerId !== undefined && partnerId !== null
          && onlineUserIds.some(id => id == partnerId) ? "Online" : ""
    readonly property color statusColour: typingText.length > 0 ? ChatStyle.accent
        : !connected ? ChatStyle.secondary : AppPalette.onlineText

    signal openGroupInfo()
    signal openPartnerInfo()
    signal scheduleDraft()
    signal showScheduled()
    signal openSecureChat()
    signal openChannels()

    implicitHeight: 48
    color: AppPalette.bar

    AbstractButton {
        id: titleButton
        objectName: "titleButton"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, toolbar.width - 2 * tools.width - 24)
        implicitWidth: face.implicitWidth
        implicitHeight: face.implicitHeight
        enabled: toolbar.isGroupLike ? toolbar.canOpenGroupInfo : toolbar.canOpenPartnerInfo
        focusPolicy: Qt.NoFocus
        Accessible.name: toolbar.title
        onClicked: toolbar.isGroupLike ? toolbar.openGroupInfo() : toolbar.openPartnerInfo()

        contentItem: RowLayout {
            id: face
            spacing: 7
            ConversationAvatar {
                objectName: "avatar"
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
                size: 28
                session: toolbar.session
                path: toolbar.avatarPath
                fallbackText: toolbar.title
                accent: ChatStyle.accent
            }
            ColumnLayout {
                spacing: 0
                Layout.fillWidth: true
                PlainText {
                    objectName: "titleText"
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                    text: toolbar.title
                    font.pixelSize: ChatStyle.headline
                    font.bold: true
                    color: ChatStyle.primary
                }
                PlainText {
                    objectName: "statusText"
                    Layout.fillWidth: true
                    visible: toolbar.statusText.length > 0
                    elide: Text.ElideRight
                    text: toolbar.statusText
                    font.pixelSize: ChatStyle.caption2
                    color: toolbar.statusColour
                }
            }
        }
    }

    Row {
        id: tools
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        SymbolButton {
            id: scheduleButton
            objectName: "scheduleButton"
            visible: toolbar.canSchedule
            glyph: "◷"
            help: "Geplante Nachrichten"
            onClicked: scheduleMenu.popup(scheduleButton, 0, scheduleButton.height)

            Menu {
                id: scheduleMenu
                objectName: "scheduleMenu"
                MenuItem {
                    objectName: "scheduleDraft"
                    text: "Später senden…"
                    onTriggered: toolbar.scheduleDraft()
                }
                PlainMenuItem {
                    objectName: "showScheduled"
                    text: toolbar.scheduledCount === 0 ? "Geplante Nachrichten"
                                                       : "Geplant (" + toolbar.scheduledCount + ")"
                    onTriggered: toolbar.showScheduled()
                }
            }
        }
        SymbolButton {
            objectName: "secureChatButton"
            visible: toolbar.canOpenSecureChat && toolbar.kind === "direct"
            help: "Sicherer Chat (E2E)"
            contentItem: Item {
                implicitWidth: 14
                implicitHeight: 18
                // A padlock: the shackle over the body.
                Rectangle {
                    x: 3
                    y: 1
                    width: 8
                    height: 10
                    radius: 4
                    color: "transparent"
                    border.width: 1.6
                    border.color: ChatStyle.accent
                }
                Rectangle {
                    y: 7
                    width: 14
                    height: 10
                    radius: 2
                    color: ChatStyle.accent
                }
            }
            onClicked: toolbar.openSecureChat()
        }
        SymbolButton {
            objectName: "channelsButton"
            visible: toolbar.canOpenChannels && toolbar.kind === "group"
            glyph: "#"
            help: "Kanäle"
            onClicked: toolbar.openChannels()
        }
        SymbolButton {
            objectName: "groupInfoButton"
            visible: toolbar.canOpenGroupInfo && toolbar.kind === "group"
            glyph: "i"
            circled: true
            help: "Gruppen-Info"
            onClicked: toolbar.openGroupInfo()
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: ChatStyle.withAlpha(ChatStyle.secondary, 0.25)
    }
}
