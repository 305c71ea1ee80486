import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// The content of the main window: the screen the session's state calls for,
// with the server's tint and the chosen colour scheme over all of them. It
// also starts the restore of a saved session, at first sight and whenever the
// application becomes active again.
AppPane {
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
    // The open conversation's title while the main view shows one; empty
    // otherwise.
    readonly property string windowTitle: {
        const main = shownScreen === "main" && screen.item ? screen.item.item : null
        return main && main.windowTitle ? main.windowTitle : ""
    }
    // Who the main view belongs to. Signing in to another server while signed
    // in changes it without leaving the main screen: the main view and every
    // model under it are then built anew, so nothing of the old server stays.
    readonly property string identitaet: session.isLoggedIn
                                         ? session.serverURL + "\n" + session.user.id : ""
    property string shownIdentitaet: ""
    onIdentitaetChanged: Qt.callLater(root.followIdentitaet)
    function followIdentitaet() {
        if (identitaet === shownIdentitaet)
            return
        const rebuild = shownIdentitaet !== "" && identitaet !== "" && shownScreen === "main"
        shownIdentitaet = identitaet
        if (rebuild && screen.item) {
            screen.active = false
            screen.active = true
        }
    }

    // Follows the application; only a change to active counts, never the
    // state the root is first shown in.
    property int applicationState: Qt.application.state

    padding: 0

    SystemPalette {
        id: systemColours
        colorGroup: SystemPalette.Active
    }

    // "system" follows the desktop's colours: dark when its window is.
    readonly property bool dark: session.appearance === "dark"
                                 || (session.appearance === "system"
                                     && systemColours.window.hslLightness < 0.5)

    // Every view takes its colours from the one palette; the controls' own
    // palette follows it.
    Binding {
        target: AppPalette
        property: "dark"
        value: root.dark
    }
    Binding {
        target: AppPalette
        property: "tint"
        value: root.session.hasAccentColor ? root.session.accentColor : AppPalette.defaultTint
    }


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
        shownIdentitaet = identitaet
        firstShown = true
        showScreen()
        session.restoreSession()
    }

    Loader {
        id: screen
        objectName: "screen"
        anchors.fill: parent
    }

    // Each view is loaded when it is first shown: a start on the sign-in
    // screen resolves none of the others, nor anything below them.
    onShownScreenChanged: showScreen()
    function showScreen() {
        switch (shownScreen) {
        case "switching":
            screen.sourceComponent = switchingScreen
            return
        case "main":
            screen.sourceComponent = mainScreen
            return
        case "lock":
            screen.setSource("LockView.qml", {session: root.session})
            return
        case "trouble":
            screen.setSource("VerbindungGestoertView.qml", {session: root.session})
            return
        }
        if (session.stelltBeimStartWiederHer) {
            screen.sourceComponent = restoringScreen
            return
        }
        screen.setSource("LoginView.qml", {session: root.session,
                                           vorgabeServer: root.vorgabeServer})
    }
    // The start's restore has ended on the sign-in screen (no session came
    // back): the placeholder gives way to it.
    Connections {
        target: root.session
        function onStelltBeimStartWiederHerChanged() {
            if (root.shownScreen === "login")
                root.showScreen()
        }
    }

    Component {
        id: restoringScreen
        Item {
            objectName: "restoringScreen"
            BusyIndicator {
                anchors.centerIn: parent
                running: true
            }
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
                PlainLabel {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Wechsle Konto …"
                }
            }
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
                    setSource("MainView.qml", {session: root.session, notifier: root.notifier})
            }
        }
    }
}
