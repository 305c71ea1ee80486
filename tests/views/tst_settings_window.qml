import QtQuick
import QtTest
import Tavrin.Kit
import Tavrin.Test
import Tavrin.Views

Item {
    id: root
    width: 400
    height: 300

    Component {
        id: sessionComponent
        TestSession {}
    }
    Component {
        id: windowComponent
        SettingsWindow {}
    }

    TestCase {
        name: "SettingsWindow"
        when: windowShown

        function opened() {
            const session = sessionComponent.createObject(root)
            const window = createTemporaryObject(windowComponent, root, {session: session})
            verify(window)
            window.visible = true
            tryVerify(() => findChild(window.contentItem, "settingsView") !== null)
            return window
        }

        function view(window) {
            return findChild(window.contentItem, "settingsView")
        }

        function test_theFormHasItsSectionsAndFertigCloses() {
            const window = opened()
            compare(window.width, 520)
            compare(window.height, 560)
            const form = view(window).form
            compare(form.platform, "Linux")
            verify(!findChild(window.contentItem, "biometrie").enabled)
            compare(findChild(window.contentItem, "nameZeile").value, "—")
            verify(!findChild(window.contentItem, "emailZeile").visible)
            mouseClick(findChild(window.contentItem, "fertig"))
            tryCompare(window, "visible", false)
        }

        // The switch changes the coordinator's setting, and shows a change
        // made elsewhere (the form keeps no copy of it).
        function test_theVoiceAutoPlaySwitchFollowsTheCoordinator() {
            const window = opened()
            const toggle = findChild(window.contentItem, "autoPlayNext")
            VoicePlaybackCoordinator.autoPlayNextEnabled = true
            verify(toggle.checked)
            const flick = findChild(window.contentItem, "settingsScroller").contentItem
            flick.contentY = toggle.mapToItem(flick.contentItem, 0, 0).y - 100
            waitForRendering(toggle)
            mouseClick(toggle)
            verify(!VoicePlaybackCoordinator.autoPlayNextEnabled)
            verify(!toggle.checked)
            VoicePlaybackCoordinator.autoPlayNextEnabled = true
            verify(toggle.checked)
            mouseClick(toggle)
            verify(!VoicePlaybackCoordinator.autoPlayNextEnabled)
            VoicePlaybackCoordinator.autoPlayNextEnabled = true
        }

        // Signed in: the placeholder until a picture is there; a chosen
        // picture is uploaded and then shown from the server.
        function test_aChosenProfilePictureIsShown() {
            const session = ChatFixture.open()
            const window = createTemporaryObject(windowComponent, root, {session: session})
            window.visible = true
            tryVerify(() => findChild(window.contentItem, "settingsView") !== null)
            const picture = findChild(window.contentItem, "profilbild")
            const placeholder = findChild(window.contentItem, "profilbildPlatzhalter")
            verify(placeholder.visible)
            verify(!picture.visible)
            view(window).form.pickPicture(SecureFixture.picture("ich.png", 300, 200))
            tryCompare(picture, "status", ServerPicture.Ready, 20000)
            verify(picture.visible)
            verify(!placeholder.visible)
        }

        function test_anAccountListIsPushedAndPoppedAgain() {
            const window = opened()
            const stack = findChild(window.contentItem, "settingsStack")
            mouseClick(findChild(window.contentItem, "konto_" + AccountListModel.Blockierte))
            tryCompare(stack, "depth", 2)
            tryCompare(stack, "busy", false)
            const page = stack.currentItem
            compare(page.list.title, "Blockierte Nutzer")
            // Signed out: nothing loads, so neither rows nor the empty text.
            verify(page.list.loading)
            verify(!findChild(page, "leer").visible)
            mouseClick(findChild(page, "zurueck"))
            tryCompare(stack, "depth", 1)
        }

        function test_theAddServerSheetOpensAndCancels() {
            const window = opened()
            mouseClick(findChild(window.contentItem, "serverHinzufuegen"))
            const loader = findChild(window.contentItem, "addServerLoader")
            tryVerify(() => loader.item !== null && loader.item.opened)
            const sheet = loader.item
            verify(!findChild(sheet.contentItem, "anmelden").enabled)
            verify(!findChild(sheet.contentItem, "codeFeld").visible)
            compare(findChild(sheet.contentItem, "passwortFeld").echoMode, TextInput.Password)
            sheet.form.server = "chat.example.org"
            sheet.form.username = "erika"
            sheet.form.password = " "
            verify(findChild(sheet.contentItem, "anmelden").enabled)
            mouseClick(findChild(sheet.contentItem, "abbrechen"))
            tryCompare(loader, "active", false)
            // A new opening starts empty.
            mouseClick(findChild(window.contentItem, "serverHinzufuegen"))
            tryVerify(() => loader.item !== null && loader.item.opened)
            compare(loader.item.form.server, "")
            loader.item.close()
        }
    }
}
