import QtQuick
import QtQuick.Controls
import Tavrin.Kit

// The settings window: at least 520 × 560, and on opening as tall as the
// whole form (as far as the screen allows), so that nothing starts scrolled
// away. The form and the account lists it opens share one stack; each
// opening of the window starts a fresh form.
Window {
    id: window
    objectName: "settingsWindow"
    title: "Einstellungen"
    width: 520
    height: 560
    minimumWidth: 520
    minimumHeight: 560
    visible: false
    color: AppPalette.window

    required property SessionModel session

    // The form's height, kept to the screen; followed until the user sizes
    // the window.
    readonly property real wantedHeight: {
        const form = pageStack.depth > 0 ? pageStack.get(0) : null
        if (!form)
            return minimumHeight
        // The window's own screen: the whole desktop may be screens stacked.
        const available = window.screen ? ScreenRoom.availableHeight(window) : 0
        const room = available > 0 ? available - 60 : form.neededHeight
        return Math.max(minimumHeight, Math.min(Math.ceil(form.neededHeight), room))
    }
    property bool followsForm: false
    property real heightSet: 0
    function fitToForm() {
        if (!followsForm || height === wantedHeight)
            return
        heightSet = wantedHeight
        height = wantedHeight
    }
    onWantedHeightChanged: fitToForm()
    onHeightChanged: {
        if (followsForm && height !== heightSet)
            followsForm = false
    }

    // Drops whatever the last opening left (pushed lists, typed text).
    function fresh() {
        pageStack.clear()
        pageStack.push(formComponent)
        heightSet = height
        followsForm = true
        fitToForm()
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
