import QtQuick
import QtQuick.Controls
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
    // The open conversation names the window.
    title: rootView.windowTitle.length > 0 ? rootView.windowTitle : "TAVRIN Messenger"

    // The server address given on the command line, offered at sign-in.
    property string vorgabeServer: ""
    // The one session of the run, made by main.
    required property SessionModel session
    required property DesktopNotifier notifier

    // The menus are added once the first frame is up: the window comes sooner,
    // and no menu can be reached before it shows. An empty bar has a full
    // bar's height, so nothing moves.
    menuBar: MenuBar {}
    property QtObject menus: null
    Connections {
        target: mainWindow
        enabled: mainWindow.menus === null
        // Later, not in the swap's own signal: whoever else waits for the
        // frame hears of it first.
        function onFrameSwapped() {
            Qt.callLater(mainWindow.addMenus)
        }
    }
    function addMenus() {
        if (menus !== null)
            return
        menus = Qt.createComponent("WindowMenus.qml").createObject(mainWindow, {window: mainWindow})
        menuBar.addMenu(menus.datei)
        menuBar.addMenu(menus.hilfe)
    }

    function showAbout() {
        aboutLoader.active = true
        aboutLoader.item.open()
    }

    function openSettings() {
        if (!settingsLoader.item)
            settingsLoader.setSource("SettingsWindow.qml", {session: mainWindow.session})
        settingsLoader.item.show()
        settingsLoader.item.raise()
    }

    Connections {
        target: AppCommands
        function onTavrinEinstellungen() {
            mainWindow.openSettings()
        }
        // Asked for from the settings window: the sheet opens here, in front.
        function onTavrinNeuerChat() {
            mainWindow.comeForward()
        }
        function onTavrinSuche() {
            mainWindow.comeForward()
        }
    }
    // Always asked for: with the settings window in front this window still
    // counts as active (the settings are its transient), yet has no keyboard.
    function comeForward() {
        raise()
        requestActivate()
    }

    RootView {
        id: rootView
        objectName: "rootView"
        anchors.fill: parent
        session: mainWindow.session
        notifier: mainWindow.notifier
        vorgabeServer: mainWindow.vorgabeServer
    }

    // Loaded and built on first use: nothing of them delays the first frame
    // (a Loader by file name: an inline component would resolve its whole
    // view tree at start).
    Loader {
        id: aboutLoader
        objectName: "aboutLoader"
        active: false
        anchors.centerIn: parent
        source: "AboutDialog.qml"
    }

    Loader {
        id: settingsLoader
        objectName: "settingsLoader"
    }
}
