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
        LockView {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "LockView"
        when: windowShown

        function makeView() {
            // Outlives the view, which reads it until it is gone.
            const session = sessionComponent.createObject(root)
            session.signIn()
            session.setLockedState(true)
            const view = createTemporaryObject(viewComponent, root, {session: session})
            verify(view)
            waitForRendering(view)
            return view
        }

        function test_asksForTheOwnerCheckAtOnce() {
            const view = makeView()
            compare(view.session.calls, [["unlock"]])
            compare(findChild(view, "title").text, "Gesperrt")
        }

        function test_buttons_data() {
            return [
                {tag: "Entsperren", button: "unlockButton", text: "Entsperren", call: "unlock"},
                {tag: "Abmelden", button: "logoutButton", text: "Abmelden", call: "logout"}
            ]
        }

        function test_buttons(data) {
            const view = makeView()
            const button = findChild(view, data.button)
            compare(button.text, data.text)
            view.session.clearCalls()
            mouseClick(button)
            compare(view.session.calls, [[data.call]])
        }
    }
}
