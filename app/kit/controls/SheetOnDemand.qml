import QtQuick

// A sheet loaded by file name while it is shown and dropped once it has
// closed: a window that never shows it resolves nothing of its view.
Loader {
    id: onDemand

    // The sheet's file, resolved against the view that names it.
    required property url file
    // The sheet's initial properties, asked for at each showing.
    property var initialProperties: () => ({})
    // Set to show the sheet; cleared once the sheet has closed.
    property bool shown: false

    onShownChanged: {
        if (!shown) {
            source = ""
            return
        }
        setSource(file, initialProperties())
    }
    Connections {
        target: onDemand.item
        // Later: the sheet is not dropped inside its own signal.
        function onClosed() {
            Qt.callLater(() => { onDemand.shown = false })
        }
    }
}
