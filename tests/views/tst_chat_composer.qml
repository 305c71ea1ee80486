import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Views

// The composer and the reply/edit line as the user drives them with keys and
// clicks.
TestCase {
    id: testCase
    name: "ChatComposer"
    when: windowShown
    visible: true
    width: 500
    height: 300

    Component {
        id: composerComponent
        ChatComposer {
            width: 480
        }
    }
    Component {
        id: bannerComponent
        ChatContextBanner {
            width: 480
        }
    }
    SignalSpy {
        id: sendSpy
        signalName: "send"
    }
    SignalSpy {
        id: typingSpy
        signalName: "typing"
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function make(properties) {
        const composer = createTemporaryObject(composerComponent, testCase, properties || {})
        verify(composer)
        sendSpy.clear()
        typingSpy.clear()
        sendSpy.target = composer
        typingSpy.target = composer
        return composer
    }

    function test_returnSendsShiftReturnBreaksTheLine_data() {
        return [
            { tag: "return", draft: "Hallo", key: Qt.Key_Return, modifiers: Qt.NoModifier, sends: 1 },
            { tag: "keypad enter", draft: "Hallo", key: Qt.Key_Enter, modifiers: Qt.NoModifier, sends: 1 },
            { tag: "shift return", draft: "Hallo", key: Qt.Key_Return, modifiers: Qt.ShiftModifier, sends: 0,
              after: "Hallo\n" },
            { tag: "empty", draft: "", key: Qt.Key_Return, modifiers: Qt.NoModifier, sends: 0, after: "" },
            { tag: "only white space", draft: "  \n ", key: Qt.Key_Return, modifiers: Qt.NoModifier, sends: 0,
              after: "  \n " },
            { tag: "while editing", draft: "Neu", editing: true, key: Qt.Key_Return, modifiers: Qt.NoModifier,
              sends: 1 },
        ]
    }
    function test_returnSendsShiftReturnBreaksTheLine(data) {
        const composer = make({ editing: data.editing === true })
        const field = findChild(composer, "draftField")
        composer.draft = data.draft
        field.forceActiveFocus()
        field.cursorPosition = field.length
        keyClick(data.key, data.modifiers)
        compare(sendSpy.count, data.sends)
        // Sending leaves the draft to the owner, which clears it.
        compare(composer.draft, data.after !== undefined ? data.after : data.draft)
    }

    function test_sendButtonFollowsTheTrimmedDraft_data() {
        return [
            { tag: "empty", draft: "", editing: false, enabled: false, glyph: "↑", help: "Senden" },
            { tag: "a space", draft: " ", editing: false, enabled: false, glyph: "↑", help: "Senden" },
            { tag: "text", draft: " Hallo ", editing: false, enabled: true, glyph: "↑", help: "Senden" },
            { tag: "editing, empty", draft: "", editing: true, enabled: false, glyph: "✓",
              help: "Änderung speichern" },
            { tag: "editing, text", draft: "Neu", editing: true, enabled: true, glyph: "✓",
              help: "Änderung speichern" },
        ]
    }
    // Without a microphone of its owner (a thread's composer) the send
    // button always shows.
    function test_sendButtonFollowsTheTrimmedDraft(data) {
        const composer = make({ editing: data.editing })
        composer.draft = data.draft
        const button = findChild(composer, "sendButton")
        verify(button.visible)
        compare(button.enabled, data.enabled)
        compare(button.glyph, data.glyph)
        // The tooltip says what a click does now.
        compare(button.help, data.help)
        mouseClick(button)
        compare(sendSpy.count, data.enabled ? 1 : 0)
    }

    // A right click on the send button offers "Später senden…" and sends
    // nothing; a left click still sends.
    function test_aRightClickOnSendOnlyOffersLater() {
        const composer = make({ canSchedule: true })
        const scheduleSpy = createTemporaryObject(spyComponent, testCase,
                                                  { target: composer, signalName: "scheduleDraft" })
        composer.draft = "Bis morgen"
        const button = findChild(composer, "sendButton")
        const menu = findChild(composer, "laterMenu")
        mouseClick(button, button.width / 2, button.height / 2, Qt.RightButton)
        tryCompare(menu, "opened", true)
        compare(sendSpy.count, 0)
        mouseClick(menu.itemAt(0))
        compare(scheduleSpy.count, 1)
        compare(sendSpy.count, 0)
        mouseClick(button)
        compare(sendSpy.count, 1)
    }

    function test_typingForEveryChangeToANonEmptyDraft() {
        const composer = make()
        composer.draft = " "
        compare(typingSpy.count, 1)
        composer.draft = ""
        compare(typingSpy.count, 1)
        const field = findChild(composer, "draftField")
        field.forceActiveFocus()
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_B)
        compare(composer.draft, "ab")
        compare(typingSpy.count, 3)
    }

    // The "+" button's tip goes away when it is pressed: the menu opens above
    // the button, where the tip showed, and its entries stay in sight.
    function test_theAttachMenuIsNotCoveredByTheTip() {
        const composer = make({ canAttachFiles: true, canCaptureVideo: true, y: 200 })
        const attach = findChild(composer, "attachButton")
        waitForRendering(composer)
        mouseMove(attach, attach.width / 2, attach.height / 2)
        tryVerify(() => attach.ToolTip.toolTip.visible)
        compare(attach.ToolTip.toolTip.text, "Datei/Bild anhängen")
        mouseClick(attach)
        const menu = findChild(composer, "attachMenu")
        tryCompare(menu, "opened", true)
        verify(!attach.ToolTip.toolTip.visible)
        menu.close()
        tryCompare(menu, "visible", false)
        mouseMove(testCase, 5, 5)
    }

    function test_toolsShowOnlyWhatTheOwnerServes() {
        const composer = make()
        compare(findChild(composer, "attachButton").visible, false)
        compare(findChild(composer, "emojiButton").visible, false)
        compare(findChild(composer, "uploadSpinner").visible, false)

        composer.canAttachFiles = true
        composer.canPickEmoji = true
        const attach = findChild(composer, "attachButton")
        verify(attach.visible)
        verify(attach.enabled)
        compare(attach.Accessible.name, "Datei/Bild anhängen")
        compare(findChild(composer, "emojiButton").Accessible.name, "Emoji einfügen")

        const spy = createTemporaryObject(spyComponent, testCase,
                                          { target: composer, signalName: "chooseFile" })
        // The row lays the new button out before the next frame.
        waitForRendering(composer)
        mouseClick(attach)
        const menu = findChild(composer, "attachMenu")
        tryCompare(menu, "opened", true)
        compare(menu.itemAt(0).text, "Datei auswählen …")
        compare(menu.itemAt(0).visible, true)
        compare(menu.itemAt(1).visible, false)
        compare(menu.itemAt(3).visible, false)
        menu.itemAt(0).triggered()
        compare(spy.count, 1)
        menu.close()
        tryCompare(menu, "visible", false)

        composer.cloudAvailable = true
        mouseClick(attach)
        tryCompare(menu, "opened", true)
        compare(menu.itemAt(3).visible, true)
        compare(menu.itemAt(3).text, "Aus der File-Cloud …")
        menu.close()

        composer.uploading = true
        verify(!attach.enabled)
        verify(findChild(composer, "uploadSpinner").visible)
    }

    function test_contextLineShowsWhatIsPendingAndCancels_data() {
        return [
            { tag: "reply", title: "Antwort an Anna", body: "Kommst du?", edit: false, symbol: "↩" },
            { tag: "edit", title: "Bearbeiten", body: "Alter Text", edit: true, symbol: "✎" },
        ]
    }
    function test_contextLineShowsWhatIsPendingAndCancels(data) {
        const banner = createTemporaryObject(bannerComponent, testCase,
                                             { title: data.title, body: data.body, isEdit: data.edit })
        compare(findChild(banner, "contextTitle").text, data.title)
        compare(findChild(banner, "contextBody").text, data.body)
        compare(findChild(banner, "contextSymbol").text, data.symbol)
        const spy = createTemporaryObject(spyComponent, testCase,
                                          { target: banner, signalName: "cancel" })
        mouseClick(findChild(banner, "contextCancel"))
        compare(spy.count, 1)
    }
}
