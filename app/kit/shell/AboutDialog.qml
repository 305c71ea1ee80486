import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Dialog {
    title: "Über TAVRIN Messenger"
    modal: true
    standardButtons: Dialog.Ok

    ColumnLayout {
        spacing: 8
        PlainLabel {
            text: "TAVRIN Messenger"
            font.bold: true
            font.pixelSize: 18
        }
        PlainLabel {
            objectName: "version"
            text: "Version " + Qt.application.version
        }
    }
}
