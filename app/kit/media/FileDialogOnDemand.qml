import QtQuick

// A file dialog that is loaded by file name when it is first opened. Naming
// FileDialog in a view loads Qt's dialog module with that view; most sessions
// never open one, so the views that offer one use this in its place.
Loader {
    id: onDemand

    property string title
    property bool saving: false
    // The name a save dialog offers.
    property string fileName
    property var nameFilters: []
    property url currentFolder
    // The dialog's object name (tests find the dialog by it).
    property string dialogName

    signal accepted(url selectedFile)

    function open() {
        if (!item)
            setSource("FileDialogLoaded.qml", {objectName: dialogName, host: onDemand})
        item.startIn(currentFolder)
        // A desktop's own dialog (offered by the platform theme) takes the
        // name from the dialog's selected file alone.
        if (saving)
            item.proposeFile(currentFolder, fileName)
        item.open()
        // Qt 6.4's own dialog moves, as it opens, to the folder of the file
        // chosen last (and misreads it after a save).
        item.startIn(currentFolder)
        if (saving)
            item.offerName(fileName)
    }

    // Holds a dialog, not an item: it takes no place in a layout.
    visible: false
}
