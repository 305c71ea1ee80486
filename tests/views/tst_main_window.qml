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
