import QtQuick
import QtQuick.Controls
import Tavrin.Kit

// The chat pane's place in the main window; for now it names the open
// conversation only.
Item {
    property var conversation
    property SessionModel session
    property var currentUserId
    property var onlineUserIds
    signal conversationGone(var id)
    signal openConversation(var id)

    Label {
        anchors.centerIn: parent
        text: conversation.title ?? ""
    }
}
