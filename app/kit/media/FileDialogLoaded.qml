import QtQuick
import QtQuick.Dialogs

// The dialog behind FileDialogOnDemand, which it takes its settings from.
FileDialog {
    id: dialog

    required property Loader host

    title: host.title
    fileMode: host.saving ? FileDialog.SaveFile : FileDialog.OpenFile
    nameFilters: host.nameFilters
    onAccepted: host.accepted(selectedFile)

    // Each opening starts in the folder the host names (else where the
    // last one ended).
    function startIn(folder) {
        if (folder.toString() !== "") currentFolder = folder
    }

    // Qt's own dialog keeps its list where it was scrolled, or at the file
    // chosen last: every folder it shows starts at its top.
    onCurrentFolderChanged: Qt.callLater(showTop)
    onVisibleChanged: if (visible) Qt.callLater(showTop)

    function fileList(item) {
        if (!item) return null
        if (item.objectName === "fileDialogListView") return item
        const children = item.children
        for (let i = 0; children && i < children.length; ++i) {
            const found = fileList(children[i])
            if (found) return found
        }
        return null
    }
    function showTop() {
        const list = fileList(dialog.parentWindow ? dialog.parentWindow.contentItem : null)
        if (list) list.positionViewAtBeginning()
    }
}
