import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// The content of the main window: the screen the session's state calls for,
// with the server's tint and the chosen colour scheme over all of them. It
// also starts the restore of a saved session, at first sight and whenever the
// application becomes active again.
Pane {
    id: root

    required property SessionModel session
    // The server address given on the command line, offered at sign-in.
    property string vorgabeServer: ""
    // Desktop notifications and the launcher count, made by main.
    property DesktopNotifier notifier: null
    // Another main view in place of the real one (tests of the root alone).
    property url mainViewSource: ""
    // First match wins: "switching", "lock", "main", "trouble", "login".
    readonly property string shownScreen: {
        if (session.switching)
            return "switching"
        if (session.isLoggedIn)
            return session.locked ? "lock" : "main"
        if (session.verbindungGestoert && session.hatGespeicherteSitzung)
            return "trouble"
        return "login"
    }
    // Follows the application; only a change to active counts, never the
    // state the root is first shown in.
    property int applicationState: Qt.application.state

    padding: 0

    SystemPalette {
        id: systemColours
        colorGroup: SystemPalette.Active
    }

    function schemed(light, dark, system) {
        if (session.appearance === "dark")
            return dark
        return session.appearance === "light" ? light : system
    }

    palette.window: schemed("#ececec", "#1e1e1e", systemColours.window)
    palette.windowText: schemed("#1d1d1f", "#f2f2f7", systemColours.windowText)
    palette.base: schemed("#ffffff", "#2c2c2e", systemColours.base)
    palette.alternateBase: schemed("#f5f5f5", "#323234", systemColours.alternateBase)
    palette.text: schemed("#1d1d1f", "#f2f2f7", systemColours.text)
    palette.button: schemed("#ffffff", "#3a3a3c", systemColours.button)
    palette.buttonText: schemed("#1d1d1f", "#f2f2f7", systemColours.buttonText)
    palette.light: schemed("#ffffff", "#48484a", systemColours.light)
    palette.midlight: schemed("#e5e5ea", "#3a3a3c", systemColours.midlight)
    palette.mid: schemed("#c7c7cc", "#545458", systemColours.mid)
    palette.dark: schemed("#8e8e93", "#aeaeb2", systemColours.dark)
    palette.shadow: schemed("#000000", "#000000", systemColours.shadow)
    palette.highlight: session.hasAccentColor ? session.accentColor : systemColours.highlight
    palette.highlightedText: "#ffffff"

    // The first value of the state arrives as a change while the root is
    // still being made; the first sight has its own restore below.
    property bool firstShown: false
    onApplicationStateChanged: {
        if (!firstShown || applicationState !== Qt.ApplicationActive)
            return
        // The push hand-over hears of it before the restore starts.
        session.becameActive()
        session.restoreSession()
    }
    Component.onCompleted: {
        firstShown = true
        session.restoreSession()
    }

    Loader {
        id: screen
        objectName: "screen"
        anchors.fill: parent
        sourceComponent: {
            switch (root.shownScreen) {
            case "switching":
                return switchingScreen
            case "lock":
                return lockScreen
            case "main":
                return mainScreen
            case "trouble":
                return troubleScreen
            }
            return loginScreen
        }
    }

    Component {
        id: switchingScreen
        Item {
            objectName: "switchingScreen"
            ColumnLayout {
                anchors.centerIn: parent
                spacing: 8
                BusyIndicator {
                    Layout.alignment: Qt.AlignHCenter
                    running: true
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Wechsle Konto …"
                }
            }
        }
    }

    Component {
        id: lockScreen
        LockView {
            session: root.session
        }
    }

    Component {
        id: mainScreen
        Loader {
            objectName: "MainView"
            Component.onCompleted: {
                if (root.mainViewSource.toString() !== "")
                    source = root.mainViewSource
                else
                    sourceComponent = realMainView
            }
        }
    }

    Component {
        id: realMainView
        MainView {
            session: root.session
            notifier: root.notifier
        }
    }

    Component {
        id: troubleScreen
        VerbindungGestoertView {
            session: root.session
        }
    }

    Component {
        id: loginScreen
        LoginView {
            session: root.session
            vorgabeServer: root.vorgabeServer
        }
    }
}
