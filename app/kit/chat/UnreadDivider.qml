import QtQuick

// The line in front of the first unread message.
Item {
    implicitWidth: label.implicitWidth + 2 * 8 + 2 * 40
    implicitHeight: label.implicitHeight + 12

    Rectangle {
        anchors.left: parent.left
        anchors.right: label.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        height: 1
        color: ChatStyle.withAlpha(ChatStyle.accent, 0.5)
    }
    PlainText {
        id: label
        objectName: "unreadLabel"
        anchors.centerIn: parent
        text: "Neue Nachrichten"
        font.pixelSize: ChatStyle.caption2
        font.bold: true
        color: ChatStyle.accent
    }
    Rectangle {
        anchors.left: label.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        height: 1
        color: ChatStyle.withAlpha(ChatStyle.accent, 0.5)
    }
}
