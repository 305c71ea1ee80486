import QtQuick
import QtQuick.Controls

// Says that no program on this computer opens a downloaded attachment, and
// offers to save a copy where the user chooses instead.
Item {
    id: root

    property url file
    property string name

    function show(file, name) {
        root.file = file
        root.name = name
        dialog.open()
    }

    Dialog {
        id: dialog
        objectName: "keinProgramm"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: Math.min(380, Overlay.overlay ? Overlay.overlay.width - 40 : 380)
        title: "Kein Programm gefunden"
        Label {
            objectName: "keinProgrammText"
            width: dialog.availableWidth
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: "Auf diesem Computer öffnet kein Programm „" + root.name + "“. "
                  + "Du kannst die Datei speichern und mit einem anderen Programm öffnen."
        }
        footer: DialogButtonBox {
            Button {
                objectName: "keinProgrammSchliessen"
                text: "Schließen"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "keinProgrammSpeichern"
                text: "Speichern unter…"
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: saveAs.open(root.file, root.name)
    }

    SaveAsDialog {
        id: saveAs
        dialogName: "keinProgrammSpeichernDialog"
    }
}
