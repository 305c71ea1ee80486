import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Kit
import Tavrin.Views
import Tavrin.Test

// The schedule sheets over the stand-in server: "Planen" only with text or a
// staged file, the default time and the earliest time, removing the staged
// file at its position, the list's rows, and the edit sheet's save.
TestCase {
    id: testCase
    name: "ScheduleSheets"
    when: windowShown
    visible: true
    width: 620
    height: 760

    Component {
        id: modelComponent
        ChatModel {}
    }
    Component {
        id: composeComponent
        ScheduleComposeSheet {}
    }
    Component {
        id: listComponent
        ScheduledListView {}
    }

    function cleanup() { ChatFixture.close() }

    function chatModel() {
        const session = ChatFixture.open()
        return createTemporaryObject(modelComponent, testCase, {
            session: session, conversation: ChatFixture.conversation("group", 0)
        })
    }

    function test_plan_needs_text_or_a_file() {
        const model = chatModel()
        const sheet = createTemporaryObject(composeComponent, testCase, { chatModel: model })
        tryCompare(sheet, "opened", true)
        const plan = findChild(sheet.contentItem, "schedulePlan")
        model.draft = "  \n "
        verify(!plan.enabled)
        model.draft = "Hallo"
        verify(plan.enabled)

        // An hour from now by default; never before a minute from now.
        const inAnHour = Date.now() + 3600 * 1000
        verify(Math.abs(sheet.date.getTime() - inAnHour) < 120 * 1000)
        const picker = findChild(sheet.contentItem, "sendTimePicker")
        picker.setTo(new Date(Date.now() - 3600 * 1000))
        verify(picker.dateTime.getTime() >= Date.now() + 50 * 1000)
    }

    // The mean colour of what the item shows on screen. Taken from the whole
    // window: an item inside a sheet is not found at its own place.
    function meanColour(item) {
        const image = grabImage(testCase)
        const at = item.mapToItem(null, 0, 0)
        let r = 0, g = 0, b = 0, n = 0
        for (let y = Math.ceil(at.y); y < at.y + item.height; y += 2)
            for (let x = Math.ceil(at.x); x < at.x + item.width; x += 2) {
                const c = image.pixel(x, y)
                r += c.r; g += c.g; b += c.b; ++n
            }
        return Qt.rgba(r / n, g / n, b / n, 1)
    }

    // A disabled "Planen" is told apart from an enabled one at a glance.
    function test_a_disabled_plan_looks_disabled() {
        const model = chatModel()
        const sheet = createTemporaryObject(composeComponent, testCase, { chatModel: model })
        tryCompare(sheet, "opened", true)
        const plan = findChild(sheet.contentItem, "schedulePlan")
        model.draft = ""
        verify(!plan.enabled)
        waitForRendering(plan)
        const off = meanColour(plan)
        model.draft = "Hallo"
        verify(plan.enabled)
        waitForRendering(plan)
        const on = meanColour(plan)
        const distance = Math.abs(on.r - off.r) + Math.abs(on.g - off.g) + Math.abs(on.b - off.b)
        verify(distance > 0.3, "enabled " + on + ", disabled " + off)
    }

    function test_plan_schedules_and_closes_at_once() {
        const model = chatModel()
        const sheet = createTemporaryObject(composeComponent, testCase, { chatModel: model })
        tryCompare(sheet, "opened", true)
        model.draft = "  Bis morgen  "
        const chosen = sheet.date
        mouseClick(findChild(sheet.contentItem, "schedulePlan"))
        tryCompare(sheet, "visible", false)
        compare(model.draft, "")
        tryCompare(model.scheduled, "length", 1)
        compare(model.scheduled[0].body, "Bis morgen")
        compare(model.scheduled[0].scheduledAt, Math.floor(chosen.getTime() / 1000))
    }

    function test_removing_a_staged_file_takes_that_one() {
        const model = chatModel()
        const sheet = createTemporaryObject(composeComponent, testCase, { chatModel: model })
        tryCompare(sheet, "opened", true)
        const file = ChatFixture.writeTempFile("liste.txt", "Brot")
        model.stageScheduleAttachment(file)
        tryCompare(model, "isStaging", false)
        model.stageScheduleAttachment(file)
        tryCompare(model, "isStaging", false)
        compare(model.scheduleStaged.length, 2)
        model.draft = ""
        verify(findChild(sheet.contentItem, "schedulePlan").enabled)
        mouseClick(findChild(sheet.contentItem, "removeStaged_1"))
        compare(model.scheduleStaged.length, 1)
    }

    function test_list_rows_and_edit() {
        const model = chatModel()
        ChatFixture.addScheduled("group", "", 7200, "failed", 0)
        const id = ChatFixture.addScheduled("group", "Treffen", 3600, "pending", 0)
        model.loadScheduled()
        tryCompare(model.scheduled, "length", 2)
        const sheet = createTemporaryObject(listComponent, testCase, { chatModel: model })
        tryCompare(sheet, "opened", true)
        compare(model.scheduled[0].displayBody, "Treffen")
        compare(model.scheduled[1].displayBody, "(leer)")
        const when = model.scheduled[0].scheduledAt

        sheet.editing = model.scheduled[0]
        tryVerify(() => sheet.editSheet !== null && sheet.editSheet.opened)
        findChild(sheet.editSheet.contentItem, "editBody").text = ""
        mouseClick(findChild(sheet.editSheet.contentItem, "editSave"))
        tryVerify(() => model.scheduled.length === 2 && model.scheduled[0].body === "")
        compare(model.scheduled[0].id, id)
        compare(model.scheduled[0].scheduledAt, when)
        compare(model.scheduled[0].displayBody, "(leer)")
    }

    // The edit sheet never moves a time by itself: an imminent and a later
    // entry keep their time through the sheet's minute tick when only the
    // text changed, and Return outside the text saves.
    function test_edit_keeps_the_time_data() {
        return [
            // Closer than the picker's earliest time (a minute from now).
            { tag: "imminent", secondsAhead: 10 },
            { tag: "later", secondsAhead: 3600 },
        ]
    }
    function test_edit_keeps_the_time(data) {
        const model = chatModel()
        ChatFixture.addScheduled("group", "Treffen", data.secondsAhead, "pending", 0)
        model.loadScheduled()
        tryCompare(model.scheduled, "length", 1)
        const when = model.scheduled[0].scheduledAt
        const sheet = createTemporaryObject(listComponent, testCase, { chatModel: model })
        tryCompare(sheet, "opened", true)
        sheet.editing = model.scheduled[0]
        tryVerify(() => sheet.editSheet !== null && sheet.editSheet.opened)
        const edit = sheet.editSheet
        // What the sheet's timer does while it stays open.
        edit.frühestens = new Date(Date.now() + 60 * 1000)
        compare(Math.floor(edit.date.getTime() / 1000), when)
        const body = findChild(edit.contentItem, "editBody")
        body.text = "Treffen um acht"
        // Return outside the text: in the text it breaks the line.
        findChild(edit.contentItem, "editTimePicker").forceActiveFocus()
        tryVerify(() => !body.field.activeFocus)
        // A shortcut answers in the active window only.
        tryVerify(() => Qt.application.state === Qt.ApplicationActive)
        keyClick(Qt.Key_Return)
        tryVerify(() => sheet.editSheet === null)
        tryVerify(() => model.scheduled.length === 1
                        && model.scheduled[0].body === "Treffen um acht")
        compare(model.scheduled[0].scheduledAt, when)
    }
}
