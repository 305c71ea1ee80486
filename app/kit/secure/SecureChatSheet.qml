import QtQuick
import QtQuick.Controls
import Tavrin.Kit

// The secure chat as a sheet over the chat pane. Each opening makes a new
// chat (and so loads its history again), or takes back the one an earlier
// opening left finishing its work; closing it stops its polling.
// Pictures open in the image viewer, videos in the player; a file that may
// run code asks first, and one no program opens may be saved instead.
SheetPopup {
    id: sheet

    required property var session
    required property var conversation
    property var currentUserId

    readonly property alias chat: secureChat

    objectName: "secureChatSheet"
    width: parent ? Math.min(Math.max(420, parent.width - 80), 640) : 520
    height: parent ? Math.min(Math.max(480, parent.height - 60), 760) : 640
    closePolicy: Popup.CloseOnEscape
    // Escape reaches the sheet that is in front.
    focus: true
    onClosed: secureChat.stop()

    SecureChatModel {
        id: secureChat
        session: sheet.session
        conversation: sheet.conversation
        currentUserId: sheet.currentUserId === undefined || sheet.currentUserId === null
                       ? 0 : sheet.currentUserId
    }

    contentItem: SecureChatView {
        chat: secureChat
        onDone: sheet.close()
        onShowImage: (file, name) => {
            picture.name = name
            picture.source = file
        }
        onShowVideo: file => videos.play(file)
        onConfirmOpening: (file, name) => {
            confirm.file = file
            confirm.name = name
            confirm.open()
        }
    }

    Connections {
        target: secureChat
        function onKeinProgramm(file, name) {
            keinProgramm.show(file, name)
        }
    }

    NoProgramDialog {
        id: keinProgramm
    }

    Popup {
        id: pictureSheet
        objectName: "securePictureSheet"
        parent: Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 520
        height: parent ? parent.height : 420
        padding: 0
        modal: true
        closePolicy: Popup.CloseOnEscape
        // Escape reaches the sheet that is in front.
        focus: true
        visible: picture.source.toString() !== ""
        onClosed: picture.source = ""
        background: Item {}
        contentItem: Loader {
            id: picture
            property url source
            property string name
            active: source.toString() !== ""
            sourceComponent: ImageViewer {
                source: picture.source
                name: picture.name
                onClose: picture.source = ""
            }
        }
    }

    ChatVideoSheets {
        id: videos
        objectName: "secureVideoSheets"
    }

    Dialog {
        id: confirm
        objectName: "secureOpenConfirm"
        property url file
        property string name
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: Math.min(380, sheet.width - 40)
        title: "Programm öffnen?"
        Label {
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: "„" + confirm.name + "“ kann ein Programm starten. "
                  + "Nur öffnen, wenn du dem Absender vertraust."
        }
        footer: DialogButtonBox {
            Button {
                text: "Abbrechen"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "secureOpenAnyway"
                text: "Trotzdem öffnen"
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: secureChat.oeffneBestaetigt(file)
    }
}
