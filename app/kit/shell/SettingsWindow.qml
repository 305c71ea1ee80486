import QtQuick
import QtQuick.Controls
import Tavrin.Kit

// The settings window: always 520 × 560. The form and the account lists it
// opens share one stack; each opening of the window starts a fresh form.
Window {
    id: window
    objectName: "settingsWindow"
    title: "Einstellungen"
    width: 520
    height: 560
    minimumWidth: 520
    maximumWidth: 520
    minimumHeight: 560
    maximumHeight: 560
    visible: false
    color: AppPalette.window

    required property SessionModel session

    // Drops whatever the last opening left (pushed lists, typed text).
    function fresh() {
        pageStack.clear()
        pageStack.push(formComponent)
    }
    onVisibleChanged: {
        if (visible)
            fresh()
        else
            pageStack.clear()
    }

    // The main window's "Neuer Chat" and "Suchen" also work from here; what
    // they open shows in the main window.
    Shortcut {
        sequences: ["Ctrl+N"]
        onActivated: AppCommands.postNeuerChat()
    }
    Shortcut {
        sequences: ["Ctrl+F"]
        onActivated: AppCommands.postSuche()
    }

    AppPane {
        anchors.fill: parent

        StackView {
            id: pageStack
            objectName: "settingsStack"
            anchors.fill: parent
        }
    }

    Component {
        id: formComponent
        SettingsView {
            session: window.session
            stack: pageStack
            onCloseRequested: window.close()
        }
    }
}
