import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// The main window: the menu commands and, below them, whatever the session
// shows (sign-in, lock, trouble or the conversations).
ApplicationWindow {
    id: mainWindow
    objectName: "mainWindow"
    visible: true
    width: 960
    height: 640
    minimumWidth: 820
    minimumHeight: 540
    title: "TAVRIN Messenger"

    menuBar: MenuBar {
        Menu {
            title: "Datei"
            Action {
                text: "Neuer Chat"
                shortcut: "Ctrl+N"
                onTriggered: AppCommands.postNeuerChat()
            }
            Action {
                text: "Suchen"
                shortcut: "Ctrl+F"
                onTriggered: AppCommands.postSuche()
            }
            MenuSeparator {}
            Action {
                text: "Einstellungen …"
                shortcut: "Ctrl+,"
                onTriggered: settingsWindow.show()
            }
            Action {
                text: "Beenden"
                shortcut: StandardKey.Quit
                onTriggered: Qt.quit()
            }
        }
        Menu {
            title: "Hilfe"
            Action {
                text: "Über TAVRIN Messenger"
                onTriggered: aboutDialog.open()
            }
        }
    }

    Label {
        anchors.centerIn: parent
        text: "TAVRIN Messenger"
        font.pixelSize: 22
    }

    AboutDialog {
        id: aboutDialog
        anchors.centerIn: parent
    }

    SettingsWindow {
        id: settingsWindow
    }
}
