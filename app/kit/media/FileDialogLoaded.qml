import QtQuick
import QtQuick.Dialogs

// The dialog behind FileDialogOnDemand, which it takes its settings from.
FileDialog {
    required property Loader host

    title: host.title
    fileMode: host.saving ? FileDialog.SaveFile : FileDialog.OpenFile
    nameFilters: host.nameFilters
    onAccepted: host.accepted(selectedFile)
    Component.onCompleted: {
        if (host.currentFolder.toString() !== "")
            currentFolder = Qt.binding(() => host.currentFolder)
    }
}
