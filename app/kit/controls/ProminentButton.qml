import QtQuick
import QtQuick.Controls

// The prominent button: filled with the tint, white label. While `busy` a
// small spinner stands in place of the label. Disabled it turns grey with a
// grey label that stays readable, rather than a pale tint under white.
Button {
    id: control

    property bool busy: false
    // The label takes up to this width when there is room for it.
    property real labelWidth: 0

    font.pixelSize: TextStyles.body
    topPadding: 6
    bottomPadding: 6
    leftPadding: 14
    rightPadding: 14

    contentItem: Item {
        implicitWidth: control.busy ? spinner.implicitWidth : Math.max(label.implicitWidth,
                                                                       control.labelWidth)
        implicitHeight: Math.max(label.implicitHeight, 16)

        PlainLabel {
            id: label
            anchors.fill: parent
            visible: !control.busy
            text: control.text
            font: control.font
            color: control.enabled ? AppPalette.textOnAccent : AppPalette.secondary
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        // Made while busy: most buttons never are.
        Loader {
            id: spinner
            anchors.centerIn: parent
            active: control.busy
            sourceComponent: BusyIndicator {
                objectName: "spinner"
                running: true
                implicitWidth: 16
                implicitHeight: 16
                padding: 0
                palette.dark: "white"
            }
        }
    }

    background: Rectangle {
        implicitHeight: 28
        radius: 6
        color: !control.enabled ? AppPalette.midlight
                                : control.down ? Qt.darker(control.palette.highlight, 1.2)
                                               : control.palette.highlight
    }
}
