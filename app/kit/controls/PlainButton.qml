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
        color: control.textColor
        opacity: control.enabled ? (control.down ? 0.7 : 1) : 0.4
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Item {}
}
