import QtQuick
import QtQuick.Controls

// A button drawn as its label alone, in the tint unless told otherwise.
Button {
    id: control

    property color textColor: palette.highlight

    flat: true
    font.pixelSize: TextStyles.callout
    padding: 2

    contentItem: PlainLabel {
        text: control.text
        font: control.font
        // Disabled in grey at full strength: dimmed, the tint is unreadable.
        color: control.enabled ? control.textColor : AppPalette.secondary
        opacity: control.down ? 0.7 : 1
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Item {}
}
