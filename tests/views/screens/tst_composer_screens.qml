import QtQuick
import QtTest
import Tavrin.Kit
import Tavrin.Views
import Tavrin.Test

// Renders the chat pane's lower edge in each of its states (empty, typing,
// recording, locked recording, a voice message waiting, an upload running)
// and a chat full of emoji, offscreen, into composer_*.png and chat_emoji.png
// of TAVRIN_SHEET_SCREENSHOTS (else the working directory), to be looked at.
// Part of the test run (views.composer_screens): it fails on a QML warning or
// when a state does not show what it claims to.
//   QT_QPA_PLATFORM=offscreen dbus-run-session -- build/dev/tests/views_test \
//     -input tests/views/screens/tst_composer_screens.qml
TestCase {
    id: testCase
    name: "ComposerScreens"
    when: windowShown
    visible: true
    width: 560
    height: 520

    Component {
        id: paneComponent
        ChatView {
            width: testCase.width
            height: testCase.height
        }
    }

    function save(item, name) {
        waitForRendering(item)
        const folder = ChatFixture.screenshotFolder()
        let saved = false
        item.grabToImage(result => { saved = result.saveToFile((folder ? folder + "/" : "") + name) })
        tryVerify(() => saved)
    }

    function openPane() {
        ServerDates.timeZone = "Europe/Berlin"
        const session = ChatFixture.open()
        ChatFixture.useAppFonts()
        ChatFixture.add("direct", "ben", "Guten Morgen 😀 Hast du die Fotos gesehen? 😂", 3600,
                        { reactions: [{ emoji: "👍", users: ["anna"] }, { emoji: "❤️", users: ["anna"] }] })
        ChatFixture.add("direct", "anna", "Ja! 😍🎉 Das Panorama um 12:30 ist mein Favorit 🏔️", 3000,
                        { reactions: [{ emoji: "😮", users: ["ben"] }] })
        ChatFixture.add("direct", "ben", "😢 Ich war leider nicht dabei 🙏", 2400,
                        { reactions: [{ emoji: "😂", users: ["anna"] }, { emoji: "🙏", users: ["anna"] }] })
        const pane = createTemporaryObject(paneComponent, testCase, {
            session: session,
            conversation: ChatFixture.conversation("direct", 0),
            currentUserId: ChatFixture.userId("anna")
        })
        tryCompare(pane.model, "isLoading", false)
        tryCompare(pane, "richtetAus", false)
        return pane
    }

    function test_render() {
        const pane = openPane()
        const model = pane.model
        const mic = findChild(pane, "micButton")
        wait(300)
        save(pane, "chat_emoji.png")
        save(pane, "composer_empty.png")

        model.draft = "Ich schicke sie dir gleich 📷"
        verify(findChild(pane, "sendButton").visible)
        verify(!mic.visible)
        save(pane, "composer_typing.png")
        model.draft = ""

        // Held down: recording without the lock.
        mousePress(mic)
        tryVerify(() => model.voiceRecorder.isRecording)
        tryCompare(findChild(pane, "recordingTime"), "text", "0:01", 5000)
        verify(!model.voiceLocked)
        verify(!findChild(pane, "draftField").enabled)
        save(pane, "composer_recording.png")
        // Slid up: locked, hands-free.
        mouseMove(mic, mic.width / 2, -60, -1, Qt.LeftButton)
        mouseRelease(mic, mic.width / 2, -60)
        tryVerify(() => model.voiceLocked)
        verify(findChild(pane, "recordingStop").visible)
        save(pane, "composer_locked.png")
        mouseClick(findChild(pane, "recordingStop"))
        tryVerify(() => model.pendingVoice !== undefined)
        verify(findChild(pane, "voicePreview").visible)
        save(pane, "composer_pending_voice.png")
        model.discardPendingVoice()

        ChatFixture.delayNextUpload(60000)
        model.uploadFile(ChatFixture.writeTempFile("Reiseplan.pdf", "Plan"))
        verify(model.isUploading)
        verify(findChild(pane, "uploadSpinner").visible)
        save(pane, "composer_uploading.png")
    }
}
