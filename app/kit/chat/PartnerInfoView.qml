import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// The sheet "Angaben" of a conversation: the partner's avatar, the title and
// the kind of conversation, all from the conversation record; "Fertig" only
// closes it.
Item {
    id: sheet

    // The conversation record as a map (title, kind, partnerAvatar, avatarUrl).
    required property var conversation
    property var session: null

    signal dismiss()

    readonly property string kindLine: conversation.kind === "direct" ? "Direktnachricht"
                                                                      : (conversation.kind || "")

    implicitWidth: 320
    implicitHeight: 360

    Rectangle {
        anchors.fill: parent
        color: palette.window
    }

    Item {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        height: 44
        PlainButton {
            objectName: "fertig"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "Fertig"
            onClicked: sheet.dismiss()
        }
        PlainLabel {
            objectName: "sheetTitle"
            anchors.centerIn: parent
            text: "Angaben"
            font.pixelSize: TextStyles.body
            font.bold: true
        }
    }

    ColumnLayout {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 14

        ConversationAvatar {
            objectName: "avatar"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 24
            size: 96
            session: sheet.session
            path: {
                const c = sheet.conversation
                if (c.partnerAvatar !== undefined && c.partnerAvatar !== null) return c.partnerAvatar
                return c.avatarUrl !== undefined && c.avatarUrl !== null ? c.avatarUrl : ""
            }
            fallbackText: sheet.conversation.title || ""
            accent: palette.highlight
        }
        PlainLabel {
            objectName: "title"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: sheet.conversation.title || ""
            font.pixelSize: TextStyles.title3
            font.bold: true
        }
        PlainLabel {
            objectName: "kindLine"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: sheet.kindLine
            font.pixelSize: TextStyles.callout
            color: ChatStyle.secondary
        }
    }
}
