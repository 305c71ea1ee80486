import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// A group's picture, title and members, with the membership actions the
// signed-in user may take. Which controls show comes from the conversation
// record the sheet was opened with. After a successful leave or delete the
// chat's `goneHandler` learns the id, also when the sheet has closed by then.
SheetPopup {
    id: sheet

    required property var session
    required property var conversation
    required property var currentUserId
    // Called with the conversation id once the group is left or deleted.
    property var goneHandler: null

    readonly property alias model: groupModel
    readonly property bool canManage: conversation.canManageParticipants === true
    readonly property bool canDelete: conversation.canDeleteGroup === true
    property bool showAddSheet: false

    width: 400
    height: 520

    GroupInfoModel {
        id: groupModel
        session: sheet.session
        conversation: sheet.conversation
        currentUserId: sheet.currentUserId
    }

    Component.onCompleted: groupModel.load()

    function finished() {
        // Held here: the sheet may be gone when the answer comes.
        const gone = sheet.goneHandler
        const id = sheet.conversation.id
        const self = sheet
        return function () {
            if (gone)
                gone(id)
            if (self)
                self.close()
        }
    }

    contentItem: ColumnLayout {
        spacing: 0

        SheetHeader {
            title: sheet.conversation.title || ""
            onCloseClicked: sheet.close()
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 8
            spacing: 8

            ConversationAvatar {
                objectName: "groupAvatar"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 72
                Layout.preferredHeight: 72
                size: 72
                session: sheet.session
                path: groupModel.avatarUrl
                fallbackText: sheet.conversation.title || ""
                accent: ChatStyle.accent
            }
            PlainButton {
                objectName: "changePicture"
                Layout.alignment: Qt.AlignHCenter
                visible: sheet.canManage
                text: "Bild ändern"
                onClicked: pictureDialog.open()
            }
            BusyIndicator {
                objectName: "pictureSpinner"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                visible: groupModel.uploadingAvatar
                running: visible
            }
        }

        SheetErrorText {
            objectName: "groupError"
            text: groupModel.errorMessage
        }

        PlainText {
            objectName: "memberHeader"
            Layout.leftMargin: 12
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            text: "Teilnehmer (" + groupModel.participants.count + ")"
            font.pixelSize: ChatStyle.caption
            font.bold: true
            color: ChatStyle.secondary
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            ListView {
                id: members
                objectName: "memberList"
                anchors.fill: parent
                model: groupModel.participants
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: MemberRow {
                    width: members.width
                    owner: groupModel
                }
            }
            BusyIndicator {
                anchors.centerIn: parent
                visible: groupModel.isLoading
                running: visible
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: AppPalette.separator
        }

        ColumnLayout {
            objectName: "groupActions"
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 8
            enabled: !groupModel.working

            Button {
                objectName: "addMember"
                Layout.fillWidth: true
                visible: sheet.canManage
                text: "+ Teilnehmer hinzufügen"
                onClicked: sheet.showAddSheet = true
            }
            Button {
                objectName: "leaveGroup"
                Layout.fillWidth: true
                text: "Gruppe verlassen"
                palette.buttonText: ChatStyle.failure
                onClicked: confirmLeave.open()
            }
            Button {
                objectName: "deleteGroup"
                Layout.fillWidth: true
                visible: sheet.canDelete
                text: "Gruppe löschen"
                palette.buttonText: ChatStyle.failure
                onClicked: confirmDelete.open()
            }
        }
    }

    ConfirmDialog {
        id: confirmLeave
        objectName: "confirmLeave"
        title: "Gruppe wirklich verlassen?"
        actionText: "Verlassen"
        onConfirmed: groupModel.leave(sheet.finished())
    }
    ConfirmDialog {
        id: confirmDelete
        objectName: "confirmDelete"
        title: "Gruppe endgültig löschen?"
        actionText: "Löschen"
        onConfirmed: groupModel.deleteGroup(sheet.finished())
    }

    FileDialogOnDemand {
        id: pictureDialog
        title: "Bild ändern"
        nameFilters: ["Bilder (*.png *.jpg *.jpeg *.gif *.webp *.bmp *.tif *.tiff)"]
        onAccepted: file => groupModel.uploadAvatarFrom(file)
    }

    Loader {
        active: sheet.showAddSheet
        sourceComponent: Item {
            AddParticipantSheet {
                session: sheet.session
                // The members as they are now; not followed while it is open.
                excludedIds: groupModel.existingIdList()
                onPicked: userId => groupModel.add(userId)
                onClosed: Qt.callLater(() => { sheet.showAddSheet = false })
            }
        }
    }
}
