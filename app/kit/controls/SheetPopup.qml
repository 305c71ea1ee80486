import QtQuick
import QtQuick.Controls

// A sheet: a modal panel in the middle of the window that opens as soon as it
// is made; Escape closes it. Its owner drops it once it has closed.
Popup {
    id: sheet

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    // Escape reaches the sheet that is in front, and so does the keyboard.
    focus: true

    background: Rectangle {
        color: ChatStyle.textBackground
        radius: 10
        border.width: 1
        border.color: ChatStyle.withAlpha(ChatStyle.secondary, 0.25)
    }

    Component.onCompleted: open()
}
