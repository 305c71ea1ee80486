import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Kit
import Tavrin.Test
import Tavrin.Views

Item {
    id: root

    Component {
        id: sessionComponent
        TestSession {}
    }
    Component {
        id: windowComponent
        Main {}
    }
    SignalSpy {
        id: neuerChatSpy
        target: AppCommands
        signalName: "tavrinNeuerChat"
    }
    SignalSpy {
        id: sucheSpy
        target: AppCommands
        signalName: "tavrinSuche"
    }

    TestCase {
        name: "MainWindow"
        when: windowShown

        function makeWindow() {
            const session = sessionComponent.createObject(root)
            const window = createTemporaryObject(windowComponent, root,
                                                 {session: session, notifier: null})
            verify(window)
            window.requestActivate()
            tryVerify(() => window.active)
            // The menus come with the first frame.
            tryCompare(window.menuBar, "count", 2)
            neuerChatSpy.clear()
            sucheSpy.clear()
            return window
        }

        function texts(menu) {
            const result = []
            for (let i = 0; i < menu.count; ++i) {
                const item = menu.itemAt(i)
                result.push(item instanceof MenuSeparator ? "-" : item.text)
            }
            return result
        }

        // The shortcuts work before any menu was ever opened.
        function test_shortcutsPostTheCommands() {
            makeWindow()
            keySequence("Ctrl+N")
            compare(neuerChatSpy.count, 1)
            compare(sucheSpy.count, 0)
            keySequence("Ctrl+F")
            compare(sucheSpy.count, 1)
            compare(neuerChatSpy.count, 1)
        }

        // With the settings window in front the two commands still go out,
        // and the main window, where they open, comes forward.
        function test_shortcutsWorkWhileTheSettingsAreInFront() {
            const window = makeWindow()
            window.openSettings()
            const settings = findChild(window, "settingsLoader").item
            verify(settings)
            for (const [keys, spy] of [["Ctrl+N", neuerChatSpy], ["Ctrl+F", sucheSpy]]) {
                settings.requestActivate()
                tryVerify(() => settings.active)
                keySequence(keys)
                compare(spy.count, 1, keys)
                tryVerify(() => window.active)
            }
            settings.close()
        }

        // Signed in over the stand-in server: the conversations show.
        function signedInWindow() {
            const session = ChatFixture.open()
            const window = createTemporaryObject(windowComponent, root,
                                                 {session: session, notifier: null})
            window.requestActivate()
            tryVerify(() => window.active)
            tryVerify(() => findChild(window, "mainView") !== null)
            return window
        }

        // Ctrl+N and Ctrl+F, from the main window or from the settings in
        // front: the main window comes forward with the sheet, and what the
        // user types goes into the sheet's field.
        function test_theCommandsPutTheCursorInTheSheetsField_data() {
            return [{tag: "Neuer Chat", keys: "Ctrl+N", sheet: "newChatSheet", field: "userSearch"},
                    {tag: "Suchen", keys: "Ctrl+F", sheet: "searchSheet", field: "searchField"}]
        }
        function test_theCommandsPutTheCursorInTheSheetsField(data) {
            const window = signedInWindow()
            const main = findChild(window, "mainView")
            let settings = null
            for (const where of ["main window", "settings"]) {
                if (where === "settings") {
                    window.openSettings()
                    settings = findChild(window, "settingsLoader").item
                    settings.requestActivate()
                    tryVerify(() => settings.active, 5000, where)
                }
                keySequence(data.keys)
                tryVerify(() => main[data.sheet] !== null, 5000, where)
                // Under the offscreen platform the settings keep the keyboard
                // (the main window counts as active all along: the settings
                // are its transient); within the main window it is the
                // sheet's field that has it.
                const field = findChild(main[data.sheet].contentItem, data.field)
                tryCompare(window, "activeFocusItem", field, 5000, where)
                if (!settings || !settings.active) {
                    keyClick(Qt.Key_A)
                    compare(field.text, "a", where)
                }
                main[data.sheet].close()
                tryVerify(() => main[data.sheet] === null, 5000, where)
            }
            settings.close()
        }

        // A chat picked in the list is typed in next, also when it was open
        // already and the keyboard was elsewhere.
        function test_aClickedChatRowPutsTheCursorInTheComposer() {
            const window = signedInWindow()
            const main = findChild(window, "mainView")
            const group = ChatFixture.conversation("group")
            let row = null
            tryVerify(() => (row = findChild(main, "zeile-" + group.id)) !== null)
            const pane = findChild(main, "chatPane")
            for (let round = 0; round < 2; ++round) {
                mouseClick(row)
                tryVerify(() => pane.item !== null && pane.item.conversation.id === group.id)
                const field = findChild(pane.item, "draftField")
                tryVerify(() => field.activeFocus, 5000, "round " + round)
                keyClick(Qt.Key_H)
                compare(pane.item.model.draft, round === 0 ? "h" : "hh")
                row.forceActiveFocus()
            }
        }

        function test_menusShowTheirEntriesEachTime() {
            const window = makeWindow()
            const datei = window.menuBar.menuAt(0)
            const hilfe = window.menuBar.menuAt(1)
            compare(datei.title, "Datei")
            compare(hilfe.title, "Hilfe")
            for (let round = 0; round < 2; ++round) {
                datei.open()
                tryCompare(datei, "opened", true)
                compare(texts(datei), ["Neuer Chat", "Suchen", "-", "Einstellungen …", "Beenden"])
                datei.close()
                tryCompare(datei, "visible", false)
            }
            hilfe.open()
            tryCompare(hilfe, "opened", true)
            compare(texts(hilfe), ["Über TAVRIN Messenger"])
        }

        // The dialogs behind the menu are loaded only when first asked for.
        function test_menuEntriesTriggerTheirCommands() {
            const window = makeWindow()
            compare(findChild(window, "aboutLoader").item, null)
            compare(findChild(window, "settingsLoader").item, null)
            const datei = window.menuBar.menuAt(0)
            datei.open()
            tryCompare(datei, "opened", true)
            mouseClick(datei.itemAt(1))
            compare(sucheSpy.count, 1)

            const hilfe = window.menuBar.menuAt(1)
            hilfe.open()
            tryCompare(hilfe, "opened", true)
            mouseClick(hilfe.itemAt(0))
            const about = findChild(window, "aboutLoader")
            verify(about.item)
            tryCompare(about.item, "opened", true)
            about.item.close()
            tryCompare(about.item, "visible", false)

            datei.open()
            tryCompare(datei, "opened", true)
            mouseClick(datei.itemAt(3))
            const settings = findChild(window, "settingsLoader")
            verify(settings.item)
            compare(settings.item.objectName, "settingsWindow")
            tryCompare(settings.item, "visible", true)
            settings.item.close()
        }
    }
}
