import QtQuick

// A message of kind "system": a centred notice instead of a bubble.
Item {
    id: notice
    required property string text

    implicitHeight: capsule.height + 8

    Rectangle {
        id: capsule
        anchors.centerIn: parent
        width: label.width + 20
        height: label.implicitHeight + 8
        radius: Math.min(height / 2, 12)
        color: ChatStyle.withAlpha(ChatStyle.secondary, 0.1)

        PlainText {
            id: label
            objectName: "noticeText"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, Math.max(0, notice.width - 20))
            text: notice.text
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: ChatStyle.caption2
            color: ChatStyle.secondary
        }
    }
}
