import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One member of the group sheet: the name (" (du)" on the own row), the role
// badge for any role but "member", and the actions the rights allow.
ItemDelegate {
    id: row

    required property var owner
    required property var userId
    required property string name
    required property bool isSelf
    required property string badge
    required property bool manageable
    required property bool canMakeAdmin

    objectName: "member_" + userId
    height: 34
    hoverEnabled: false

    contentItem: RowLayout {
        spacing: 8
        PlainText {
            objectName: "memberName"
            Layout.fillWidth: true
            elide: Text.ElideRight
            text: row.name + (row.isSelf ? " (du)" : "")
            font.pixelSize: ChatStyle.body
            color: ChatStyle.primary
        }
        Rectangle {
            objectName: "roleBadge"
            visible: row.badge.length > 0
            implicitWidth: badgeText.implicitWidth + 12
            implicitHeight: badgeText.implicitHeight + 4
            radius: height / 2
            color: ChatStyle.withAlpha(ChatStyle.secondary, 0.15)
            PlainText {
                id: badgeText
                anchors.centerIn: parent
                text: row.badge
                font.pixelSize: ChatStyle.caption2
                font.bold: true
                color: ChatStyle.secondary
            }
        }
        SymbolButton {
            objectName: "memberMenuButton"
            visible: row.manageable || row.canMakeAdmin
            glyph: "⋯"
            circled: true
            glyphSize: 14
            help: "Aktionen"
            onClicked: menu.popup()
        }
    }

    Menu {
        id: menu
        objectName: "memberMenu"

        MenuItem {
            objectName: "toModerator"
            visible: row.manageable
            height: visible ? implicitHeight : 0
            text: "Zu Moderator"
            onTriggered: row.owner.setRole(row.userId, "moderator")
        }
        MenuItem {
            objectName: "toMember"
            visible: row.manageable
            height: visible ? implicitHeight : 0
            text: "Zu Mitglied"
            onTriggered: row.owner.setRole(row.userId, "member")
        }
        MenuItem {
            objectName: "toViewer"
            visible: row.manageable
            height: visible ? implicitHeight : 0
            text: "Zu Betrachter"
            onTriggered: row.owner.setRole(row.userId, "viewer")
        }
        MenuSeparator {
            visible: row.canMakeAdmin
            height: visible ? implicitHeight : 0
        }
        MenuItem {
            objectName: "makeAdmin"
            visible: row.canMakeAdmin
            height: visible ? implicitHeight : 0
            text: "Zum Admin machen"
            onTriggered: row.owner.makeAdmin(row.userId)
        }
        MenuSeparator {
            visible: row.manageable
            height: visible ? implicitHeight : 0
        }
        MenuItem {
            objectName: "removeMember"
            visible: row.manageable
            height: visible ? implicitHeight : 0
            text: "Entfernen"
            palette.windowText: ChatStyle.failure
            onTriggered: row.owner.remove(row.userId)
        }
    }
}
