import QtQuick
import QtQuick.Controls

// The settings window: always 520 × 560.
Window {
    objectName: "settingsWindow"
    title: "Einstellungen"
    width: 520
    height: 560
    minimumWidth: 520
    maximumWidth: 520
    minimumHeight: 560
    maximumHeight: 560
    visible: false

    Label {
        anchors.centerIn: parent
        text: "Einstellungen"
    }
}
