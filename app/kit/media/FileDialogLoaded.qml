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

    function proposeFile(folder, name) {
        if (name === undefined || name.length === 0) return
        const base = folder.toString() !== "" ? folder.toString() : currentFolder.toString()
        if (base === "") return
        selectedFile = base.replace(/\/$/, "") + "/" + encodeURIComponent(name)
    }

    // Qt 6.4's own dialog takes no name of a file that does not exist yet,
    // and forgets the typed name when the user changes folders (its save
    // button then does nothing): the name goes into its field as if typed.
    function offerName(name) {
        if (name !== undefined) pendingName = name
        const field = part("fileNameTextField")
        if (!field) {
            // Its parts are made as it opens; once shown it is tried again.
            if (visible && pendingName !== undefined && nameTries++ < 50)
                Qt.callLater(offerName)
            return
        }
        nameTries = 0
        if (pendingName !== undefined) field.text = pendingName
        pendingName = undefined
        if (field.text.length > 0) field.editingFinished()
    }
    property var pendingName
    property int nameTries: 0

    // Qt's own dialog keeps its list where it was scrolled, or at the file
    // chosen last: every folder it shows starts at its top.
    onCurrentFolderChanged: {
        Qt.callLater(showTop)
        if (host.saving) Qt.callLater(offerName)
    }
    onVisibleChanged: {
        if (!visible) return
        Qt.callLater(showTop)
        if (pendingName !== undefined) Qt.callLater(offerName)
    }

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
    // The dialog lives in the window's overlay, beside an application
    // window's content item rather than in it: the search starts at the top.
    function part(name) {
        let top = dialog.parentWindow ? dialog.parentWindow.contentItem : null
        while (top && top.parent) top = top.parent
        return named(top, name)
    }
    function showTop() {
        const list = part("fileDialogListView")
        if (list) list.positionViewAtBeginning()
    }
}
