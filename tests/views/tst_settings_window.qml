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

        // Opened on the upper of two stacked screens (700 and 1024 lines high,
        // tests/data/stacked_screens.json), the window is as tall as its form
        // as far as its own screen allows, 60 lines kept free: 640, not the
        // stacked desktop's 1664. Never below 520 × 560.
        function test_theWindowOpensTallEnoughForItsForm() {
            if (Qt.application.screens.length !== 2)
                skip("runs on the two stacked screens of the test's configuration")
            const window = opened()
            compare(window.screen.height, 700)
            compare(window.width, 520)
            verify(view(window).neededHeight > 640, "the form needs " + view(window).neededHeight)
            tryCompare(window, "height", 640)
        }

        function test_theFormHasItsSectionsAndFertigCloses() {
            const window = opened()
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

        // Three saved servers, the first one current.
        readonly property var savedServers: ["https://eins.example.org", "https://chat.example.org",
                                             "https://zwei.example.org"]
        function openedWithServers() {
            const session = sessionComponent.createObject(root)
            session.setServer(savedServers[0])
            session.setSavedServers(savedServers)
            const window = createTemporaryObject(windowComponent, root, {session: session})
            window.visible = true
            tryVerify(() => findChild(window.contentItem, "settingsView") !== null)
            return window
        }
        // The topmost item at a point of `item`, as the pointer would meet it.
        function itemAt(window, item, x, y) {
            let found = window.contentItem
            let point = item.mapToItem(found, x, y)
            for (;;) {
                const child = found.childAt(point.x, point.y)
                if (!child)
                    return found
                point = found.mapToItem(child, point.x, point.y)
                found = child
            }
        }
        function settle(item) {
            waitForItemPolished(item)
            for (let i = 0; i < item.children.length; ++i)
                settle(item.children[i])
        }

        // Straight from "Status speichern" onto another server's row and
        // pressed at once: nothing came up under the pointer, the click
        // switches and removes nothing.
        function test_aPressOnAServerRowThePointerJustEnteredSwitches_data() {
            return [{tag: "left end", at: 0.02}, {tag: "middle", at: 0.5},
                    {tag: "right end", at: 0.98}]
        }
        function test_aPressOnAServerRowThePointerJustEnteredSwitches(data) {
            const window = openedWithServers()
            const session = window.session
            const from = findChild(window.contentItem, "statusSpeichern")
            const row = findChild(window.contentItem, "server_chat.example.org")
            const x = row.width * data.at
            const y = row.height / 2
            mouseMove(from, from.width / 2, from.height / 2)
            const before = itemAt(window, row, x, y)
            mouseMove(row, x, y)
            settle(window.contentItem)
            compare(itemAt(window, row, x, y), before, "what is under the pointer")
            mouseClick(row, x, y)
            compare(session.serverURL, savedServers[1])
            compare(session.servers, savedServers)
            tryCompare(window, "visible", false)
        }

        // "Entfernen…" beside a row, or in its context menu, asks first and
        // names the server; only confirming forgets it, and the form stays.
        function test_removingAServerAsksFirst() {
            const window = openedWithServers()
            const session = window.session
            const activeRow = findChild(window.contentItem, "serverZeile_eins.example.org")
            verify(!findChild(activeRow, "entfernen").visible)
            const row = findChild(window.contentItem, "serverZeile_chat.example.org")
            const question = view(window).removalQuestion
            const ask = [
                () => mouseClick(findChild(row, "entfernen")),
                () => {
                    const choice = findChild(row, "server_chat.example.org")
                    mouseClick(choice, choice.width / 2, choice.height / 2, Qt.RightButton)
                    const menu = findChild(row, "serverMenue")
                    tryCompare(menu, "opened", true)
                    mouseClick(menu.itemAt(0))
                },
            ]
            for (const asked of ask) {
                asked()
                tryCompare(question, "opened", true)
                compare(findChild(question.contentItem, "confirmTitle").text, "„chat.example.org“ entfernen?")
                compare(findChild(question.contentItem, "confirmMessage").text,
                        "Deine Anmeldung an diesem Server endet auf diesem Gerät.")
                compare(session.servers, savedServers)
                mouseClick(findChild(question.footer, "confirmCancel"))
                tryCompare(question, "visible", false)
                compare(session.servers, savedServers)
            }
            mouseClick(findChild(row, "entfernen"))
            tryCompare(question, "opened", true)
            keyClick(Qt.Key_Escape)
            tryCompare(question, "visible", false)
            compare(session.servers, savedServers)

            mouseClick(findChild(row, "entfernen"))
            tryCompare(question, "opened", true)
            mouseClick(findChild(question.footer, "confirmAction"))
            tryCompare(question, "visible", false)
            compare(session.servers, [savedServers[0], savedServers[2]])
            compare(session.serverURL, savedServers[0])
            verify(window.visible)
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
