import QtQuick

// The day label between the messages of two days.
Item {
    id: divider
    required property string text

    implicitWidth: capsule.width
    implicitHeight: capsule.height + 16

    Rectangle {
        id: capsule
        anchors.centerIn: parent
        width: label.implicitWidth + 20
        height: label.implicitHeight + 6
        radius: height / 2
        color: ChatStyle.withAlpha(ChatStyle.secondary, 0.14)

        PlainText {
            id: label
            objectName: "dayLabel"
            anchors.centerIn: parent
            text: divider.text
            font.pixelSize: ChatStyle.caption2
            font.weight: Font.Medium
            color: ChatStyle.secondary
        }
    }
}
