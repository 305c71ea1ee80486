import QtQuick
import QtTest
import Tavrin.Test
import Tavrin.Views

// Live updates that do not come say why under "Offline" in the list's bar,
// and the line goes once they come. Saves a picture of the bar into
// TAVRIN_SHEET_SCREENSHOTS when that is set.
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

    TestCase {
        id: testCase
        name: "LiveHinweis"
        when: windowShown

        function test_theListSaysWhyLiveUpdatesDoNotCome() {
            const session = sessionComponent.createObject(root)
            session.setServer("https://chat.example.com")
            session.signIn()
            const view = createTemporaryObject(viewComponent, root, {session: session})
            verify(view)
            const main = findChild(view, "MainView")
            verify(main)
            const hint = findChild(main, "liveHinweis")
            verify(hint)
            verify(!hint.visible)
            compare(findChild(main, "verbindungsText").text, "Offline")

            const text = "Keine Live-Updates: Der Server lehnt die Live-Verbindung ab, obwohl "
                         + "die Anmeldung gilt. Es wird weiter versucht."
            session.setLiveHint(text)
            tryVerify(() => hint.visible)
            compare(hint.text, text)
            waitForRendering(view)
            // Within the sidebar, wrapped rather than cut.
            const list = findChild(main, "conversationListView")
            verify(list.width > 0)
            verify(hint.width <= list.width, hint.width + " > " + list.width)
            verify(hint.lineCount > 1, "lines: " + hint.lineCount)
            const folder = ChatFixture.screenshotFolder()
            if (folder !== "")
                grabImage(root).save(folder + "/live-hinweis.png")

            session.setLiveHint("")
            tryVerify(() => !hint.visible)
        }
    }
}
