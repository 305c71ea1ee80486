import QtQuick
import QtQuick.Controls

// A list row whose text is drawn as it is: the style's own row label reads
// markup. Text only, no icon.
ItemDelegate {
    id: control

    contentItem: PlainText {
        text: control.text
        font: control.font
        color: control.highlighted ? control.palette.highlightedText : control.palette.text
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
}
