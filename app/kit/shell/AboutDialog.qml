import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Dialog {
    title: "Über TAVRIN Messenger"
    modal: true
    standardButtons: Dialog.Ok

    ColumnLayout {
        spacing: 8
        Label {
            text: "TAVRIN Messenger"
            font.bold: true
            font.pixelSize: 18
        }
        Label {
            objectName: "version"
            text: "Version " + Qt.application.version
        }
    }
}
