import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Kit
import Tavrin.Views
import Tavrin.Test

// Not a test: renders the schedule sheets, the file-cloud picker and bubbles
// with cloud cards over the stand-in server offscreen into PNG files in the
// working directory, to be looked at.
//   QT_QPA_PLATFORM=offscreen dbus-run-session -- build/dev/tests/views_test \
//     -input tests/views/screens/tst_schedule_cloud_screens.qml
TestCase {
    id: testCase
    name: "ScheduleCloudScreens"
    when: windowShown
    visible: true
    width: 620
    height: 760

    Component {
        id: paneComponent
        ChatView {
            width: testCase.width
            height: testCase.height
        }
    }

    function save(file) {
        wait(400)
        waitForRendering(testCase)
        let saved = false
        testCase.Window.contentItem.grabToImage(result => { saved = result.saveToFile(file) })
        tryVerify(() => saved)
    }

    function test_render() {
        ServerDates.timeZone = "Europe/Berlin"
        const session = ChatFixture.open()
        ChatFixture.seedCloud()
        const grill = ChatFixture.cloudItemId("Grillplatz Übersicht.png")
        const festival = ChatFixture.cloudItemId("Sommerfest 2026")
        ChatFixture.add("group", "ben", "Hat jemand die Unterlagen fürs Sommerfest?", 7200)
        ChatFixture.addCloudCard("group", "anna", festival, "2026-12-31 23:59:00", 7000)
        ChatFixture.addCloudCard("group", "anna", grill, "", 6900)
        ChatFixture.addCloudCard("group", "ben", ChatFixture.cloudItemId("Einladung Sommerfest.pdf"),
                                 "", 6000)
        ChatFixture.addScheduled("group", "Erinnerung: Treffpunkt 9 Uhr am Bahnhof", 3 * 3600,
                                 "pending", 0)
        ChatFixture.addScheduled("group", "", 5 * 3600, "pending", 3)
        ChatFixture.addScheduled("group", "Wer bringt den Grill mit?", 2 * 3600, "failed", 0)
        const pane = createTemporaryObject(paneComponent, testCase, {
            session: session,
            conversation: ChatFixture.conversation("group", 0),
            currentUserId: ChatFixture.userId("anna")
        })
        tryCompare(pane.model, "isLoading", false)
        tryCompare(pane, "richtetAus", false)
        tryVerify(() => pane.model.cloudStatus !== undefined)
        const sheets = findChild(pane, "chatSheets")

        // Cloud cards, own and other; the picture of one loaded.
        pane.model.ladeKartenVorschau(grill)
        tryCompare(pane.model, "kartenVorschauStand", 1)
        save("cloud_cards.png")

        // The scheduled list with a failed entry.
        sheets.openScheduledList()
        tryVerify(() => sheets.scheduledListSheet !== null && sheets.scheduledListSheet.opened)
        tryCompare(pane.model.scheduled, "length", 3)
        save("scheduled_list.png")
        sheets.scheduledListSheet.close()
        tryVerify(() => sheets.scheduledListSheet === null)

        // The compose sheet with its calendar.
        pane.model.draft = "Nicht vergessen: Sonnencreme!"
        sheets.openScheduleCompose()
        tryVerify(() => sheets.scheduleComposeSheet !== null && sheets.scheduleComposeSheet.opened)
        save("schedule_compose.png")
        // Nothing to send yet: "Planen" cannot act.
        pane.model.draft = ""
        save("schedule_compose_empty.png")
        sheets.scheduleComposeSheet.close()
        tryVerify(() => sheets.scheduleComposeSheet === null)

        // The cloud picker inside a folder with copies, shares and thumbnails.
        sheets.openCloudPicker()
        tryVerify(() => sheets.cloudPickerSheet !== null && sheets.cloudPickerSheet.opened)
        const browser = sheets.cloudPickerSheet.model
        tryCompare(browser, "zustand", CloudBrowserModel.Ruht)
        browser.oeffneOrdner(ChatFixture.cloudItemId("Fotos Urlaub"), "Fotos Urlaub")
        tryCompare(browser.dateien, "count", 2)
        tryCompare(browser, "zustand", CloudBrowserModel.Ruht)
        wait(300)
        save("cloud_picker_photos.png")
        browser.zurWurzel()
        tryCompare(browser, "zustand", CloudBrowserModel.Ruht)
        wait(300)
        save("cloud_picker.png")
    }
}
