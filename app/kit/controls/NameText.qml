import QtQuick
import QtQuick.Layouts

// A name or title from outside in a row of a layout: it takes no more room
// than it needs and gives way, elided, so that the row's other texts and
// buttons stay in view however long the name is.
PlainText {
    elide: Text.ElideRight
    maximumLineCount: 1
    Layout.fillWidth: true
    // Whole pixels: a layout rounds, and a fraction short elides the name.
    Layout.maximumWidth: Math.ceil(implicitWidth)
}
