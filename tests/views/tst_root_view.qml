import QtQuick
import QtTest
import Tavrin.Test
import Tavrin.Views

Item {
    id: root
    width: 820
    height: 540

    Component {
        id: sessionComponent
        TestSession {}
    }
    Component {
        id: viewComponent
        RootView {
            anchors.fill: parent
        }
    }
    Component {
        id: mainViewStandIn
        Item {
            objectName: "mainViewStandIn"
        }
    }

    TestCase {
        name: "RootView"
        when: windowShown

        function makeSession() {
            // Outlives the view, which reads it until it is gone.
            return sessionComponent.createObject(root)
        }

        function makeView(session, properties) {
            const view = createTemporaryObject(viewComponent, root,
                                               Object.assign({session: session}, properties || {}))
            verify(view)
            waitForRendering(view)
            return view
        }

        function shown(view) {
            return findChild(view, "screen").item
        }

        function test_screenFollowsTheSession_data() {
            return [
                {tag: "signed out", expected: "login", object: "loginView"},
                {tag: "switching while signed in and locked", switching: true, signedIn: true,
                 locked: true, expected: "switching", object: "switchingScreen"},
                {tag: "switching while signed out", switching: true, expected: "switching",
                 object: "switchingScreen"},
                {tag: "signed in", signedIn: true, expected: "main", object: "MainView"},
                {tag: "signed in and locked, whatever the trouble says", signedIn: true,
                 locked: true, trouble: true, saved: true, expected: "lock",
                 object: "lockView"},
                {tag: "restore failed with a saved session", trouble: true, saved: true,
                 expected: "trouble", object: "verbindungGestoertView"},
                {tag: "trouble without a saved session", trouble: true, expected: "login",
                 object: "loginView"},
                {tag: "a saved session without trouble", saved: true, expected: "login",
                 object: "loginView"},
                {tag: "locked but signed out", locked: true, expected: "login",
                 object: "loginView"}
            ]
        }

        function test_screenFollowsTheSession(data) {
            const session = makeSession()
            session.setServer("https://chat.example.com")
            if (data.signedIn)
                session.signIn()
            session.setLockedState(data.locked === true)
            session.setSwitchingState(data.switching === true)
            session.setTrouble(data.trouble === true, "leitung")
            session.setSavedSession(data.saved === true)
            const view = makeView(session)
            compare(view.shownScreen, data.expected)
            compare(shown(view).objectName, data.object)
        }

        function test_switchingSaysSo() {
            const session = makeSession()
            session.setSwitchingState(true)
            const view = makeView(session)
            const labels = findChild(view, "switchingScreen").children[0].children
            let texts = []
            for (let i = 0; i < labels.length; ++i)
                texts.push(labels[i].text)
            verify(texts.indexOf("Wechsle Konto …") >= 0, texts)
        }

        function test_screensFollowStateChanges() {
            const session = makeSession()
            const view = makeView(session)
            compare(view.shownScreen, "login")
            session.setSavedSession(true)
            session.setTrouble(true, "schluesselbund")
            compare(shown(view).objectName, "verbindungGestoertView")
            session.signIn()
            session.setLockedState(true)
            compare(shown(view).objectName, "lockView")
            session.setLockedState(false)
            compare(shown(view).objectName, "MainView")
            session.setSwitchingState(true)
            compare(shown(view).objectName, "switchingScreen")
            session.setSwitchingState(false)
            session.signOut()
            session.setTrouble(false, "leitung")
            compare(shown(view).objectName, "loginView")
        }

        function test_signInStartsFreshEachTime() {
            const session = makeSession()
            const view = makeView(session, {vorgabeServer: "chat.example.com"})
            const first = shown(view)
            compare(first.server, "chat.example.com")
            first.server = "anders.example.com"
            first.username = "erika"
            session.signIn()
            session.signOut()
            const second = shown(view)
            verify(second !== first)
            compare(second.server, "chat.example.com")
            compare(second.username, "")
        }

        function test_signedInShowsTheMainView() {
            const session = makeSession()
            session.signIn()
            const view = makeView(session)
            const slot = shown(view)
            compare(slot.objectName, "MainView")
            compare(slot.item.objectName, "mainView")
            slot.sourceComponent = mainViewStandIn
            compare(slot.item.objectName, "mainViewStandIn")
        }

        // The restore the start began shows a placeholder, never a sign-in
        // view that the returning session would replace at once; it gives
        // way to the screen the restore ends on.
        function test_startRestoreShowsAPlaceholder_data() {
            return [
                {tag: "session back", signedIn: true, expected: "MainView"},
                {tag: "no session", signedIn: false, expected: "loginView"}
            ]
        }

        function test_startRestoreShowsAPlaceholder(data) {
            const session = makeSession()
            session.setRestoring(true)
            session.setStartRestoring(true)
            const view = makeView(session)
            compare(shown(view).objectName, "restoringScreen")
            let madeOnTheWay = []
            const slot = findChild(view, "screen")
            const follow = () => madeOnTheWay.push(slot.item ? slot.item.objectName : "")
            slot.itemChanged.connect(follow)
            // In the order the session ends a restore in.
            session.setRestoring(false)
            if (data.signedIn)
                session.signIn()
            session.setStartRestoring(false)
            slot.itemChanged.disconnect(follow)
            compare(shown(view).objectName, data.expected)
            verify(madeOnTheWay.indexOf(data.signedIn ? "loginView" : "MainView") < 0,
                   madeOnTheWay)
        }

        function test_restoresWhenFirstShown() {
            const session = makeSession()
            makeView(session)
            compare(session.calls, [["restoreSession"]])
        }

        function test_becomingActiveAgainRestores() {
            const session = makeSession()
            const view = makeView(session)
            session.clearCalls()
            view.applicationState = Qt.ApplicationInactive
            view.applicationState = Qt.ApplicationHidden
            compare(session.calls, [])
            view.applicationState = Qt.ApplicationActive
            // The push hand-over hears of it before the restore starts.
            compare(session.calls, [["becameActive"], ["restoreSession"]])
        }

        function test_colourSchemeFromTheAppearance_data() {
            return [
                {tag: "dark", appearance: "dark", window: "#1e1e1e", text: "#f2f2f7", surface: "#1c1c1e"},
                {tag: "light", appearance: "light", window: "#ececec", text: "#1d1d1f",
                 surface: "#ffffff"}
            ]
        }

        function test_colourSchemeFromTheAppearance(data) {
            const session = makeSession()
            session.appearance = data.appearance
            const view = makeView(session)
            compare(view.palette.window.toString(), data.window)
            compare(view.palette.windowText.toString(), data.text)
            // Every screen below takes it.
            compare(shown(view).palette.windowText.toString(), data.text)
            // So does the one palette the chat pane and the list rows draw with.
            compare(AppPalette.dark, data.appearance === "dark")
            compare(ChatStyle.textBackground.toString(), data.surface)
            session.appearance = "system"
        }

        function test_tintFromTheServer() {
            const session = makeSession()
            const view = makeView(session)
            const systemTint = view.palette.highlight.toString()
            session.setServerFound("Beispiel GmbH", undefined, "#1a2b3c")
            compare(view.palette.highlight.toString(), "#1a2b3c")
            compare(findChild(view, "connectButton").palette.highlight.toString(), "#1a2b3c")
            compare(ChatStyle.accent.toString(), "#1a2b3c")
            session.clearServerInfo()
            compare(view.palette.highlight.toString(), systemTint)
            compare(ChatStyle.accent.toString(), AppPalette.defaultTint.toString())
        }
    }
}
