import QtQuick
import QtQuick.Controls

// A confirmation with one destructive button; dismissing it does nothing.
Dialog {
    id: dialog

    property string actionText

    signal confirmed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape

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
