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
        VerbindungGestoertView {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "VerbindungGestoertView"
        when: windowShown

        function makeView(server, stoerung) {
            // Outlives the view, which reads it until it is gone.
            const session = sessionComponent.createObject(root)
            session.setServer(server)
            session.setSavedSession(true)
            session.setTrouble(true, stoerung)
            const view = createTemporaryObject(viewComponent, root, {session: session})
            verify(view)
            waitForRendering(view)
            return view
        }

        function test_explanation_data() {
            return [
                {tag: "the keyring refuses, host of the address",
                 server: "https://chat.example.com:8443/base", stoerung: "schluesselbund",
                 error: "Zeitüberschreitung",
                 title: "Schlüsselbund gesperrt",
                 text: "Die gespeicherte Anmeldung für chat.example.com liegt noch da, "
                       + "der Schlüsselbund gibt sie aber gerade nicht heraus. "
                       + "Entsperre ihn und versuche es erneut."},
                {tag: "the server's own failure text wins",
                 server: "https://chat.example.com", stoerung: "leitung",
                 error: "Der Server antwortet nicht.", title: "Verbindung gestört",
                 text: "Der Server antwortet nicht."},
                {tag: "an empty failure text stays empty",
                 server: "https://chat.example.com", stoerung: "leitung", error: "",
                 title: "Verbindung gestört", text: ""},
                {tag: "no failure text: the host is unreachable",
                 server: "http://chat.example.com/pfad", stoerung: "leitung",
                 title: "Verbindung gestört",
                 text: "Der Server chat.example.com ist gerade nicht erreichbar."},
                {tag: "an address without host loses every scheme prefix",
                 server: "chat.example.com/https://x/http://y", stoerung: "leitung",
                 title: "Verbindung gestört",
                 text: "Der Server chat.example.com/x/y ist gerade nicht erreichbar."}
            ]
        }

        function test_explanation(data) {
            const view = makeView(data.server, data.stoerung)
            if (data.error !== undefined)
                view.session.errorMessage = data.error
            compare(view.erklaerung, data.text)
            compare(findChild(view, "erklaerung").text, data.text)
            compare(findChild(view, "title").text, data.title)
        }

        function test_retryAndSignOut_data() {
            return [
                {tag: "Erneut versuchen", button: "retryButton", text: "Erneut versuchen",
                 call: "restoreSession"},
                {tag: "Abmelden", button: "logoutButton", text: "Abmelden", call: "logout"}
            ]
        }

        function test_retryAndSignOut(data) {
            const view = makeView("https://chat.example.com", "leitung")
            const button = findChild(view, data.button)
            compare(button.text, data.text)
            mouseClick(button)
            compare(view.session.calls, [[data.call]])
        }

        function test_aRunningRestoreShowsProgressInsteadOfTheRetryButton() {
            const view = makeView("https://chat.example.com", "leitung")
            view.session.setRestoring(true)
            verify(findChild(view, "restoring").visible)
            verify(!findChild(view, "retryButton").visible)
            verify(findChild(view, "logoutButton").visible)
            view.session.setRestoring(false)
            verify(!findChild(view, "restoring").visible)
            verify(findChild(view, "retryButton").visible)
        }
    }
}
