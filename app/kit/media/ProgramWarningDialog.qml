import QtQuick
import QtQuick.Controls
import Tavrin.Kit

// Asked before a downloaded file that can start a program is handed to the
// desktop: only the user's "Trotzdem öffnen" opens it.
Dialog {
    id: warning
    objectName: "programmWarnung"

    property url datei
    property string name
    signal openConfirmed(url file)

    function ask(file, fileName) {
        warning.datei = file
        warning.name = fileName
        warning.open()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(380, Overlay.overlay ? Overlay.overlay.width - 40 : 380)
    title: "Programm öffnen?"
    PlainLabel {
        width: parent.width
        wrapMode: Text.Wrap
        text: "„" + warning.name + "“ kann ein Programm starten. "
              + "Nur öffnen, wenn du dem Absender vertraust."
    }
    footer: DialogButtonBox {
        Button {
            objectName: "programmAbbrechen"
            text: "Abbrechen"
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: "programmOeffnen"
            text: "Trotzdem öffnen"
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
    onAccepted: warning.openConfirmed(warning.datei)
}
