import QtQuick
import QtQuick.Controls

// A menu entry whose text is drawn as it is: the style's own entry label reads
// markup. Text only, laid out as the style's label (room for a check mark or
// an arrow).
MenuItem {
    id: control

    contentItem: PlainText {
        readonly property real arrowPadding: control.subMenu && control.arrow
                                             ? control.arrow.width + control.spacing : 0
        readonly property real indicatorPadding: control.checkable && control.indicator
                                                 ? control.indicator.width + control.spacing : 0
        leftPadding: !control.mirrored ? indicatorPadding : arrowPadding
        rightPadding: control.mirrored ? indicatorPadding : arrowPadding
        text: control.text
        font: control.font
        color: control.palette.windowText
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
}
