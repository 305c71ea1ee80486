import QtQuick
import QtQuick.Controls
import Tavrin.Kit

// The main window's menus and their shortcuts. The window loads this file by
// name once its first frame is up: the menus' controls are then resolved
// after it, not before.
QtObject {
    // The main window: its settings and about commands.
    required property var window

    readonly property Menu datei: Menu {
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
            onTriggered: window.openSettings()
        }
        Action {
            text: "Beenden"
            shortcut: StandardKey.Quit
            onTriggered: Qt.quit()
        }
    }

    readonly property Menu hilfe: Menu {
        title: "Hilfe"
        Action {
            text: "Über TAVRIN Messenger"
            onTriggered: window.showAbout()
        }
    }
}
