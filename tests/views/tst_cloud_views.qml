import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Kit
import Tavrin.Views
import Tavrin.Test

// The cloud card's rules, and the cloud picker over the stand-in server: the
// end-to-end confirmation of a share and the caption of a copy.
TestCase {
    id: testCase
    name: "CloudViews"
    when: windowShown
    visible: true
    width: 620
    height: 560

    Component {
        id: cardComponent
        CloudCardView {}
    }
    Component {
        id: pickerComponent
        CloudPickerSheet {}
    }
    SignalSpy {
        id: kopieSpy
        signalName: "kopie"
    }
    SignalSpy {
        id: freigabeSpy
        signalName: "freigabe"
    }

    function cleanup() { ChatFixture.close() }

    function card(karte, extra) {
        const props = Object.assign({ karte: karte }, extra || {})
        return createTemporaryObject(cardComponent, testCase, props)
    }

    function test_card_data() {
        return [
            { tag: "folder ignores its size",
              karte: { itemType: "folder", name: "Fotos", size: 1234, hasThumbnail: false },
              kind: "Ordner in der File-Cloud", symbol: "folder.fill" },
            { tag: "file with size",
              karte: { itemType: "file", name: "a.pdf", size: 48213, hasThumbnail: false },
              kind: "Datei in der File-Cloud · 48 kB", symbol: "icloud.fill" },
            { tag: "file without size",
              karte: { itemType: "file", name: "a.pdf", size: undefined, hasThumbnail: false },
              kind: "Datei in der File-Cloud", symbol: "icloud.fill" },
            { tag: "other type is a file without size",
              karte: { itemType: "link", name: "x", size: 5, hasThumbnail: false },
              kind: "Datei in der File-Cloud", symbol: "icloud.fill" },
        ]
    }

    function test_card(data) {
        const c = card(data.karte)
        compare(findChild(c, "cardKind").text, data.kind)
        compare(findChild(c, "cardSymbol").name, data.symbol)
        verify(!findChild(c, "cardAblauf").visible)
        verify(!findChild(c, "cardE2eWarnung").visible)
    }

    function test_card_expiry_warning_and_preview_button() {
        const plain = { itemType: "file", name: "a.png", size: 10, hasThumbnail: true, expiresAt: "" }
        let c = card(plain)
        verify(!findChild(c, "cardAblauf").visible)
        // No way to load: no button.
        verify(!findChild(c, "vorschauLaden").visible)
        c = card(plain, { kannVorschauLaden: true })
        verify(findChild(c, "vorschauLaden").visible)
        c = card(Object.assign({}, plain, { expiresAt: "2026-12-31 23:59:00" }),
                 { verschluesselt: true, aufEigenerBlase: true })
        compare(findChild(c, "cardAblauf").text, "Freigabe läuft ab: 2026-12-31 23:59:00")
        verify(findChild(c, "cardE2eWarnung").visible)
    }

    function test_card_neutralises_names() {
        const c = card({ itemType: "file", name: "Rechnung\u202Efdp.exe", hasThumbnail: false,
                         expiresAt: "morgen\u0007" })
        compare(findChild(c, "cardName").text, "Rechnung\uFFFDfdp.exe")
        compare(findChild(c, "cardAblauf").text, "Freigabe läuft ab: morgen\uFFFD")
    }

    function openPicker(encrypted) {
        const session = ChatFixture.open()
        ChatFixture.seedCloud()
        const picker = createTemporaryObject(pickerComponent, testCase,
                                             { session: session, verschluesselt: encrypted })
        tryCompare(picker, "opened", true)
        tryVerify(() => picker.model.hatStatus && picker.model.zustand === CloudBrowserModel.Ruht)
        kopieSpy.target = picker
        kopieSpy.clear()
        freigabeSpy.target = picker
        freigabeSpy.clear()
        return picker
    }

    function test_share_leaving_e2e_asks_first() {
        const picker = openPicker(true)
        const video = ChatFixture.cloudItemId("Präsentation final.mp4")
        const row = findChild(picker.contentItem, "file_" + video)
        const share = findChild(row, "share")
        verify(share.visible)
        mouseClick(share)
        const alert = findChild(picker, "e2eAlert")
        tryCompare(alert, "opened", true)
        mouseClick(findChild(alert, "e2eCancel"))
        tryCompare(alert, "visible", false)
        verify(picker.opened)
        compare(freigabeSpy.count, 0)

        mouseClick(share)
        tryCompare(alert, "opened", true)
        mouseClick(findChild(alert, "e2eConfirm"))
        tryCompare(picker, "visible", false)
        compare(freigabeSpy.count, 1)
        compare(freigabeSpy.signalArguments[0][0].id, video)
    }

    function test_caption_rules() {
        let picker = openPicker(false)
        const notes = ChatFixture.cloudItemId("Notizen.txt")
        findChild(picker.contentItem, "cloudCaption").text = "   "
        mouseClick(findChild(findChild(picker.contentItem, "file_" + notes), "sendCopy"))
        tryCompare(kopieSpy, "count", 1)
        compare(kopieSpy.signalArguments[0][1], "   ")
        tryCompare(picker, "visible", false)

        picker = openPicker(false)
        mouseClick(findChild(findChild(picker.contentItem, "file_" + notes), "sendCopy"))
        tryCompare(kopieSpy, "count", 1)
        compare(kopieSpy.signalArguments[0][1], undefined)
    }

    function test_breadcrumbs_and_short_search() {
        const picker = openPicker(false)
        const browser = picker.model
        browser.oeffneOrdner(ChatFixture.cloudItemId("Projekte"), "Projekte")
        tryCompare(browser, "zustand", CloudBrowserModel.Ruht)
        browser.oeffneOrdner(ChatFixture.cloudItemId("Sommerfest 2026"), "Sommerfest 2026")
        tryCompare(browser, "zustand", CloudBrowserModel.Ruht)
        browser.oeffneOrdner(999999, "Weg")  // a third crumb; its listing fails
        tryCompare(browser, "zustand", CloudBrowserModel.Fehler)
        mouseClick(findChild(picker.contentItem, "crumb_1"))
        tryCompare(browser, "zustand", CloudBrowserModel.Ruht)
        compare(browser.pfad.length, 2)
        compare(browser.dateien.count, 2)

        const field = findChild(picker.contentItem, "cloudSearch")
        field.forceActiveFocus()
        keyClick(Qt.Key_E)
        verify(browser.sucht)
        verify(!findChild(picker.contentItem, "breadcrumbs").visible)
        keyClick(Qt.Key_Return)
        compare(browser.dateien.count, 0)
        mouseClick(findChild(picker.contentItem, "searchClear"))
        verify(!browser.sucht)
        compare(browser.dateien.count, 2)
    }
}
