import QtQuick
import QtQuick.Controls
import Tavrin.Kit

// "Speichern unter…" for a file the application holds: the save dialog (in
// the download folder, else home, with the file's name filled in), the copy,
// and a notice that says where it went or why it could not.
Item {
    id: root

    // Tests find the save dialog by this name, its notice by it + "Hinweis".
    property string dialogName: "speichernUnterDialog"
    property url file

    function open(file, name) {
        root.file = file
        picker.fileName = name !== undefined && name.length > 0 ? name : saver.nameOf(file)
        picker.open()
    }

    visible: false

    FileDialogOnDemand {
        id: picker
        dialogName: root.dialogName
        saving: true
        title: "Speichern unter…"
        nameFilters: ["Alle Dateien (*)"]
        currentFolder: DialogFolder.forSaving()
        onAccepted: target => saver.save(root.file, target)
    }

    FileSaver {
        id: saver
        onSaved: (target, text) => notice.tell("Gespeichert", text)
        onFailed: text => notice.tell("Nicht gespeichert", text)
    }

    Dialog {
        id: notice
        objectName: root.dialogName + "Hinweis"
        property string text
        function tell(title, text) {
            notice.title = title
            notice.text = text
            notice.open()
        }
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: Math.min(420, Overlay.overlay ? Overlay.overlay.width - 40 : 420)
        Label {
            objectName: "hinweisText"
            width: notice.availableWidth
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: notice.text
        }
        standardButtons: Dialog.Ok
    }
}
