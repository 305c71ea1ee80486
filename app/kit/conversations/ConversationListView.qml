import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// The sidebar: the rows of the conversation list, single selection by
// conversation id, a trailing swipe that archives, and a placeholder while the
// list is empty (loading, failed or simply empty).
Item {
    id: view

    required property ConversationListModel model
    property SessionModel session: null
    // The selected conversation's id, or undefined. The window binds it.
    property var selectedId

    readonly property alias list: list
    property color rowColor: "white"

    function archive(conversationId) {
        if (view.selectedId === conversationId)
            view.selectedId = undefined
        if (view.session && view.session.isLoggedIn)
            view.model.archive(conversationId)
    }

    ListView {
        id: list
        objectName: "conversationList"
        anchors.fill: parent
        clip: true
        model: view.model
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        delegate: SwipeDelegate {
            id: entry

            required property var conversationId
            required property string kind
            required property string title
            required property var unreadCount
            required property var lastMessage
            required property var lastMessageAt
            required property var avatarPath
            required property bool muted
            required property bool pinned
            required property bool isOnline

            objectName: "zeile-" + conversationId
            width: ListView.view.width
            padding: 0
            leftPadding: 10
            rightPadding: 10
            highlighted: view.selectedId === conversationId
            Accessible.name: title

            contentItem: ConversationRow {
                session: view.session
                kind: entry.kind
                title: entry.title
                unreadCount: entry.unreadCount
                lastMessage: entry.lastMessage
                lastMessageAt: entry.lastMessageAt
                avatarPath: entry.avatarPath
                muted: entry.muted
                pinned: entry.pinned
                isOnline: entry.isOnline
                background: view.rowColor
            }

            onClicked: view.selectedId = conversationId

            background: Rectangle {
                color: entry.highlighted ? Qt.rgba(0.18, 0.44, 0.87, 0.16)
                                         : entry.down ? Qt.rgba(0, 0, 0, 0.06) : view.rowColor
            }

            swipe.right: Rectangle {
                objectName: "archivieren"
                width: 96
                height: entry.height
                anchors.right: parent.right
                color: "#ff9500"

                Label {
                    anchors.centerIn: parent
                    text: "\u{1F5C4} Archivieren"
                    color: "white"
                    font.pixelSize: 12
                }

                TapHandler {
                    onTapped: view.archive(entry.conversationId)
                }
            }
            // A full swipe archives as well.
            swipe.onCompleted: view.archive(entry.conversationId)
            ListView.onReused: swipe.close()
        }
    }

    Item {
        objectName: "platzhalter"
        anchors.fill: parent
        visible: view.model.count === 0

        BusyIndicator {
            objectName: "laedt"
            anchors.centerIn: parent
            running: visible
            visible: view.model.isLoading
        }

        ColumnLayout {
            objectName: "fehler"
            anchors.centerIn: parent
            width: Math.min(parent.width - 32, 260)
            visible: !view.model.isLoading && view.model.hasErrorMessage
            spacing: 6

            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "\u26A0"
                font.pixelSize: 32
                color: "#8a8a8e"
            }
            Label {
                objectName: "fehlerTitel"
                Layout.alignment: Qt.AlignHCenter
                text: "Fehler"
                font.pixelSize: 17
                font.bold: true
            }
            Label {
                objectName: "fehlerText"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: view.model.errorMessage
                wrapMode: Text.Wrap
                color: "#8a8a8e"
            }
        }

        ColumnLayout {
            objectName: "leer"
            anchors.centerIn: parent
            visible: !view.model.isLoading && !view.model.hasErrorMessage
            spacing: 6

            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "\u{1F4E5}"
                font.pixelSize: 32
                color: "#8a8a8e"
            }
            Label {
                objectName: "leerTitel"
                Layout.alignment: Qt.AlignHCenter
                text: "Keine Chats"
                font.pixelSize: 17
                font.bold: true
            }
        }
    }
}
