import QtQuick
import QtQuick.Controls

// A button with a thin border on the control colour: visible on a white
// section as on a dark one, and plainly dimmed while disabled.
Button {
    id: control

    property color textColor: palette.buttonText

    font.pixelSize: TextStyles.callout
    topPadding: 5
    bottomPadding: 5
    leftPadding: 12
    rightPadding: 12

    contentItem: PlainLabel {
        text: control.text
        font: control.font
        color: control.enabled ? control.textColor : AppPalette.secondary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitHeight: 26
        radius: 6
        color: control.down ? control.palette.midlight : control.palette.button
        border.width: 1
        border.color: control.palette.mid
    }
}
