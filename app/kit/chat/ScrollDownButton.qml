import QtQuick
import QtQuick.Controls

// The round button that scrolls the timeline back to its end, with the number
// of messages that arrived below while the user read further up.
AbstractButton {
    id: button
    property int anzahl: 0

    implicitWidth: 36
    implicitHeight: 36
    focusPolicy: Qt.NoFocus
    opacity: pressed ? 0.7 : 1.0
    Accessible.name: anzahl > 0 ? "Nach unten, " + anzahl + " neu" : "Nach unten"

    background: Rectangle {
        radius: width / 2
        color: AppPalette.floating
        border.width: 1
        border.color: ChatStyle.withAlpha(ChatStyle.primary, 0.12)
    }
    contentItem: Item {
        // A chevron pointing down, drawn from two strokes.
        Rectangle {
            x: parent.width / 2 - width + 1.5
            y: parent.height / 2 + 1
            width: 9
            height: 2.2
            radius: 1.1
            rotation: 45
            transformOrigin: Item.Right
            color: ChatStyle.primary
        }
        Rectangle {
            x: parent.width / 2 - 1.5
            y: parent.height / 2 + 1
            width: 9
            height: 2.2
            radius: 1.1
            rotation: -45
            transformOrigin: Item.Left
            color: ChatStyle.primary
        }
    }

    Rectangle {
        objectName: "unreadBadge"
        visible: button.anzahl > 0
        x: button.width - width / 2 - 4 + 6
        y: -4
        width: Math.max(height, badgeText.implicitWidth + 10)
        height: badgeText.implicitHeight + 2
        radius: height / 2
        color: ChatStyle.accent

        PlainText {
            id: badgeText
            objectName: "unreadBadgeText"
            anchors.centerIn: parent
            text: String(button.anzahl)
            font.pixelSize: ChatStyle.caption2
            font.bold: true
            color: AppPalette.textOnAccent
        }
    }
}
