import QtQuick
import QtQuick.Controls

// A text field with a rounded border that takes the tint while it has focus.
TextField {
    id: control

    font.pixelSize: TextStyles.body
    color: palette.text
    placeholderTextColor: TextStyles.secondary(palette.text)

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 30
        radius: 6
        color: control.palette.base
        border.width: control.activeFocus ? 2 : 1
        border.color: control.activeFocus ? control.palette.highlight : control.palette.mid
    }
}
