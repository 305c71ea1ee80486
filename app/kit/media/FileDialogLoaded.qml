import QtQuick
import QtQuick.Dialogs

// The dialog behind FileDialogOnDemand, which it takes its settings from.
FileDialog {
    id: dialog

    required property Loader host

    title: host.title
    fileMode: host.saving ? FileDialog.SaveFile : FileDialog.OpenFile
    // Empty: Qt's own "Öffnen" and "Abbrechen".
    acceptLabel: host.saving ? "Speichern" : ""
    rejectLabel: host.saving ? "Abbrechen" : ""
    nameFilters: host.nameFilters
    onAccepted: host.accepted(selectedFile)

    // Each opening starts in the folder the host names (else where the
    // last one ended).
    function startIn(folder) {
        if (folder.toString() !== "") currentFolder = folder
    }

    // Qt 6.4's own dialog takes no name of a file that does not exist yet,
    // and forgets the typed name when the user changes folders (its save
    // button then does nothing): the name goes into its field as if typed.
    function offerName(name) {
        const field = part("fileNameTextField")
        if (!field) {
            // Its parts are made as it opens.
            if (name !== undefined && visible) Qt.callLater(offerName, name)
            return
        }
        if (name !== undefined) field.text = name
        if (field.text.length > 0) field.editingFinished()
    }

    // Qt's own dialog keeps its list where it was scrolled, or at the file
    // chosen last: every folder it shows starts at its top.
    onCurrentFolderChanged: {
        Qt.callLater(showTop)
        if (host.saving) Qt.callLater(offerName)
    }
    onVisibleChanged: if (visible) Qt.callLater(showTop)

    function named(item, name) {
        if (!item) return null
        if (item.objectName === name) return item
        const children = item.children
        for (let i = 0; children && i < children.length; ++i) {
            const found = named(children[i], name)
            if (found) return found
        }
        return null
    }
    function part(name) {
        return named(dialog.parentWindow ? dialog.parentWindow.contentItem : null, name)
    }
    function showTop() {
        const list = part("fileDialogListView")
        if (list) list.positionViewAtBeginning()
    }
}
