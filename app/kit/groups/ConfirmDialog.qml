import QtQuick
import QtQuick.Controls
import Tavrin.Kit

// A confirmation with one destructive button; dismissing it does nothing.
// The question and what follows from it are drawn as plain text: they may
// name things that come from outside.
Dialog {
    id: dialog

    property string actionText
    // What the action brings about, below the question; none when empty.
    property string message

    signal confirmed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: parent ? Math.min(400, parent.width - 40) : 400
    modal: true
    closePolicy: Popup.CloseOnEscape

    // The question inside, not in the header: a wrapped header's height
    // loops through the dialog's.
    header: null

    Column {
        width: dialog.availableWidth
        spacing: 8
        PlainLabel {
            objectName: "confirmTitle"
            width: parent.width
            text: dialog.title
            wrapMode: Text.Wrap
            font.bold: true
        }
        PlainLabel {
            objectName: "confirmMessage"
            width: parent.width
            visible: dialog.message !== ""
            text: dialog.message
            wrapMode: Text.Wrap
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "confirmCancel"
            text: "Abbrechen"
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: "confirmAction"
            text: dialog.actionText
            palette.buttonText: ChatStyle.failure
            DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
            onClicked: {
                dialog.close()
                dialog.confirmed()
            }
        }
    }
}
