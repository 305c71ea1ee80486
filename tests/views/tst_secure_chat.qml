import QtQuick
import QtTest
import Tavrin.Kit
import Tavrin.Views
import Tavrin.Test

// The secure chat window over the stand-in server: its bodies by phase, the
// bubbles of every kind, the banners, the composer's controls through the
// voice flow, and sending a text that Ben's device reads.
TestCase {
    id: testCase
    name: "SecureChat"
    when: windowShown
    visible: true
    width: 560
    height: 700

    Component {
        id: windowComponent
        Item {
            id: holder
            property alias chat: secureChat
            property alias view: view
            required property var session
            width: 520
            height: 640
            SecureChatModel {
                id: secureChat
                session: holder.session
                conversation: SecureFixture.conversation()
                currentUserId: SecureFixture.annaId()
            }
            SecureChatView {
                id: view
                anchors.fill: parent
                chat: secureChat
            }
        }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }
    Component {
        id: secondViewComponent
        Item {
            id: second
            required property var chat
            width: 520
            height: 640
            SecureChatView {
                anchors.fill: parent
                chat: second.chat
            }
        }
    }
    Component {
        id: paneComponent
        ChatView {
            width: testCase.width
            height: testCase.height
        }
    }

    function cleanup() { SecureFixture.close() }

    function opened(partnerDevice) {
        const session = SecureFixture.open(partnerDevice)
        const holder = createTemporaryObject(windowComponent, testCase, { session: session })
        verify(holder.chat.service !== null)
        return holder
    }
    function ready(partnerDevice) {
        const holder = opened(partnerDevice)
        tryCompare(holder.chat.service, "phase", "ready", 10000)
        return holder
    }
    function child(holder, name) {
        const item = findChild(holder, name)
        verify(item !== null, name)
        return item
    }

    function test_bodiesByPhase() {
        const holder = opened(true)
        compare(holder.chat.service.phase, "bootstrapping")
        verify(child(holder, "bootstrappingBody").visible)
        verify(!child(holder, "verifyButton").enabled)
        tryCompare(holder.chat.service, "phase", "ready", 10000)
        verify(child(holder, "chatBody").visible)
        verify(!child(holder, "bootstrappingBody").visible)
        verify(child(holder, "verifyButton").enabled)

        // The microphone's error replaces the chat; "Neu versuchen" starts again.
        holder.chat.mikrofonFehler("Aufnahme konnte nicht gestartet werden.")
        verify(child(holder, "errorBody").visible)
        verify(!child(holder, "chatBody").visible)
        verify(!child(holder, "secureComposer").visible)
        verify(!child(holder, "verifyButton").enabled)
        compare(child(holder, "errorText").text, "Aufnahme konnte nicht gestartet werden.")
        mouseClick(child(holder, "retryButton"))
        tryCompare(holder.chat.service, "phase", "ready", 10000)
    }

    function test_partnerWithoutDevice() {
        const holder = ready(false)
        holder.chat.service.draft = "Hallo?"
        holder.chat.service.send()
        tryCompare(holder.chat.service, "phase", "partnerHasNoAccount", 10000)
        verify(child(holder, "noAccountBody").visible)
        verify(!child(holder, "secureComposer").visible)
        verify(!child(holder, "verifyButton").enabled)
    }

    function test_sendingAText() {
        const holder = ready(true)
        const field = child(holder, "secureDraftField")
        const mic = child(holder, "micButton")
        const send = child(holder, "secureSendButton")
        verify(mic.visible)
        verify(!send.visible)
        field.forceActiveFocus()
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Return, Qt.ShiftModifier)
        // White space and line breaks alone leave the microphone.
        verify(mic.visible)
        verify(!send.visible)
        field.text = "Streng geheim"
        verify(!mic.visible)
        verify(send.visible)
        verify(send.enabled)
        keyClick(Qt.Key_Return)
        tryCompare(holder.chat, "count", 1, 10000)
        tryCompare(holder.chat.service, "sending", false, 10000)
        compare(field.text, "")
        compare(SecureFixture.benReads(), ["Streng geheim"])
        const bubble = child(holder, "secureText")
        verify(bubble.mapToItem(holder, 0, 0).x > holder.width / 2)
    }

    // A window made for a chat whose service holds a draft already (a text
    // given back after the server ended the session) shows it.
    function test_aDraftTheServiceHoldsShowsInANewWindow() {
        const holder = ready(true)
        holder.chat.service.draft = "Noch nicht gesendet"
        const second = createTemporaryObject(secondViewComponent, testCase, { chat: holder.chat })
        verify(second)
        compare(child(second, "secureDraftField").text, "Noch nicht gesendet")
        verify(child(second, "secureSendButton").visible)
        // Before the chat it shows goes with the first window.
        second.destroy()
        wait(0)
    }

    function test_bubblesOfEveryKind() {
        const holder = ready(true)
        const pdf = SecureFixture.file("Vertrag.pdf", "%PDF-1.4")
        SecureFixture.inject(holder.chat, [
            { id: 1, kind: "text", text: "Hallo Anna" },
            { id: 2, kind: "file", file: pdf, filename: "Vertrag\u202Efdp.exe", mimeType: "application/pdf" },
            { id: 3, isMine: true, kind: "voice", file: pdf, waveform: [20, 200, 90, 40], duration: 7.4 },
            { id: 4, kind: "video", file: pdf, duration: 0.4 },
            { id: 5, kind: "video", file: pdf, duration: 61.4, poster: SecureFixture.picture("p.png", 320, 180) },
            { id: 6, kind: "unlesbar" }
        ])
        compare(holder.chat.count, 6)
        waitForRendering(holder)
        const list = child(holder, "secureTimeline")
        list.positionViewAtBeginning()
        compare(child(holder, "secureFileName").text, "Vertrag\uFFFDfdp.exe")
        compare(child(holder, "secureVoice").messageId, -3)
        list.positionViewAtEnd()
        waitForRendering(holder)
        const placeholders = []
        for (let i = 0; i < list.contentItem.children.length; ++i) {
            const row = list.contentItem.children[i]
            const video = findChild(row, "secureVideo")
            if (video) placeholders.push({ poster: video.hasPoster, width: video.implicitWidth,
                                           badge: findChild(row, "secureVideoBadge").visible })
        }
        placeholders.sort((a, b) => a.poster - b.poster)
        compare(placeholders.length, 2)
        compare(placeholders[0], { poster: false, width: 220, badge: false })
        compare(placeholders[1].poster, true)
        compare(placeholders[1].badge, true)
        verify(child(holder, "secureUnreadable").visible)

        // A file opens with the desktop's application, the list stays as it is.
        list.positionViewAtBeginning()
        waitForRendering(holder)
        const opened = createTemporaryObject(spyComponent, testCase,
                                             { target: holder.chat, signalName: "geoeffnet" })
        mouseClick(child(holder, "secureFile"))
        compare(opened.count, 1)
        tryVerify(() => ChatFixture.openedFiles().length === 1)
        compare(holder.chat.count, 6)
    }

    function test_banners() {
        const holder = ready(true)
        const hint = child(holder, "hintBanner")
        verify(!hint.visible)
        SecureFixture.refuseReceiving(holder.chat)
        tryVerify(() => hint.visible, 10000)
        verify(child(holder, "hintText").text.startsWith("Nachrichten konnten nicht abgeholt werden"))
        mouseClick(child(holder, "hintClose"))
        verify(!hint.visible)
        compare(holder.chat.service.hinweis, "")

        const upload = child(holder, "uploadBanner")
        verify(!upload.visible)
        SecureFixture.setUploadHint(holder.chat, "Video wird umgewandelt …")
        verify(upload.visible)
        SecureFixture.setUploadHint(holder.chat, "")
        verify(!upload.visible)
    }

    // A voice message waiting in the preview: the field and the attach button
    // rest, the send button shows but only the preview sends.
    function test_pendingVoice() {
        const holder = ready(true)
        const view = holder.view
        view.pendingVoice = { url: SecureFixture.file("v.m4a", "x"), waveform: new ArrayBuffer(4), duration: 3 }
        verify(child(holder, "voicePreview").visible)
        verify(!child(holder, "secureDraftField").enabled)
        verify(!child(holder, "secureAttachButton").enabled)
        verify(!child(holder, "micButton").visible)
        const send = child(holder, "secureSendButton")
        verify(send.visible)
        verify(!send.enabled)
        const spy = createTemporaryObject(spyComponent, testCase,
                                          { target: child(holder, "voicePreview"), signalName: "discard" })
        // The preview takes its place in the composer with the next frame.
        waitForRendering(child(holder, "voicePreview"))
        mouseClick(child(holder, "previewDiscard"))
        compare(spy.count, 1)
        compare(view.pendingVoice, undefined)
        verify(child(holder, "secureDraftField").enabled)
        verify(child(holder, "micButton").visible)
    }

    function test_safetyNumbersOpenFromTheHeader() {
        const holder = ready(true)
        mouseClick(child(holder, "verifyButton"))
        verify(holder.view.showSafetyNumber)
        tryVerify(() => findChild(holder, "safetyNumberSheet") !== null)
        holder.view.showSafetyNumber = false
    }

    // The lock button of a direct chat opens the secure chat as a sheet, with
    // the keyboard in its draft; each opening is a new chat, "Fertig" closes
    // it and stops its polling.
    function test_openedFromTheChatPane() {
        const session = SecureFixture.open(true)
        const pane = createTemporaryObject(paneComponent, testCase, {
            session: session, conversation: SecureFixture.conversation(),
            currentUserId: SecureFixture.annaId()
        })
        tryCompare(pane.model, "isLoading", false)
        const overlay = pane
        mouseClick(findChild(pane, "secureChatButton"))
        tryVerify(() => findChild(overlay, "secureChatView") !== null)
        const first = findChild(overlay, "secureChatView")
        tryCompare(first.service, "phase", "ready", 10000)
        // The keyboard is in the secure draft, not in the chat behind.
        const field = findChild(first, "secureDraftField")
        tryVerify(() => field.activeFocus)
        keyClick(Qt.Key_G)
        compare(field.text, "g")
        compare(pane.model.draft, "")
        field.text = ""
        mouseClick(findChild(first, "doneButton"))
        tryVerify(() => findChild(overlay, "secureChatView") === null)
        verify(!pane.showSecureChat)

        mouseClick(findChild(pane, "secureChatButton"))
        tryVerify(() => findChild(overlay, "secureChatView") !== null)
        tryCompare(findChild(overlay, "secureChatView").service, "phase", "ready", 10000)
        keyClick(Qt.Key_Escape)
        tryVerify(() => findChild(overlay, "secureChatView") === null)
    }

    // A received video plays in the application's own player, over the sheet.
    function test_aVideoPlaysInThePlayer() {
        const session = SecureFixture.open(true)
        const pane = createTemporaryObject(paneComponent, testCase, {
            session: session, conversation: SecureFixture.conversation(),
            currentUserId: SecureFixture.annaId()
        })
        tryCompare(pane.model, "isLoading", false)
        mouseClick(findChild(pane, "secureChatButton"))
        tryVerify(() => findChild(pane, "secureChatView") !== null)
        const view = findChild(pane, "secureChatView")
        tryCompare(view.service, "phase", "ready", 10000)
        const film = SecureFixture.file("Ausflug.mp4", "....ftypisom")
        SecureFixture.inject(view.chat, [{ id: 1, kind: "video", file: film, duration: 3 }])
        let bubble = null
        tryVerify(() => (bubble = findChild(view, "secureVideo")) !== null)
        waitForRendering(view)
        mouseClick(bubble)
        const sheets = findChild(pane, "secureVideoSheets")
        tryVerify(() => sheets.isPlaying)
        compare(sheets.playing, film)
        verify(findChild(pane, "videoPlayer"))
        compare(ChatFixture.openedFiles().length, 0)
    }
}
