import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Kit
import Tavrin.Views
import Tavrin.Test

// The chat pane over the stand-in server, signed in as Anna: the first page
// and where it is scrolled to, sending through the composer, paging back, the
// unread divider, new messages while the user reads further up, the error
// line and the message menu.
TestCase {
    id: testCase
    name: "ChatView"
    when: windowShown
    visible: true
    width: 480
    height: 520

    Component {
        id: paneComponent
        ChatView {
            width: testCase.width
            height: testCase.height
        }
    }

    property var session

    function init() {
        session = ChatFixture.open()
    }

    // Read up to the end unless `unreadCount` says otherwise: the jump to the
    // first unread message would move the timeline.
    function openPane(which, unreadCount) {
        const pane = createTemporaryObject(paneComponent, testCase, {
            session: session,
            conversation: ChatFixture.conversation(which, unreadCount === undefined ? 0 : unreadCount),
            currentUserId: ChatFixture.userId("anna")
        })
        verify(pane)
        tryCompare(pane.model, "isLoading", false)
        tryCompare(pane, "richtetAus", false)
        return pane
    }
    function timelineOf(pane) { return findChild(pane, "timeline") }
    // The row index of the topmost and bottommost visible message.
    function rowAt(pane, y) {
        const timeline = timelineOf(pane)
        return timeline.indexAt(40, timeline.contentY + y)
    }
    function lastRowVisible(pane) {
        const timeline = timelineOf(pane)
        return rowAt(pane, timeline.height - timeline.bottomMargin - 4) === pane.model.messages.count - 1
    }

    function test_firstPageIsShownAndAlignedAtItsEnd() {
        ChatFixture.addMany("group", "ben", 30, 600)
        ChatFixture.add("group", "clara", "Bin dabei!", 30)
        const pane = openPane("group")
        const timeline = timelineOf(pane)
        compare(timeline.count, 31)
        verify(pane.erstAusgerichtet)
        verify(pane.istUnten)
        tryVerify(() => lastRowVisible(pane))
        // Everything fits in one page: nothing to page back to.
        verify(!pane.model.hasMoreOlder)
        compare(timeline.headerItem.visible, false)
        verify(!findChild(pane, "scrollDownButton").visible)
        verify(findChild(pane, "bubble_" + pane.model.messages.get(30).id))
    }

    function test_anEmptyConversationShowsNoRows() {
        const pane = openPane("direct")
        compare(timelineOf(pane).count, 0)
        verify(!pane.erstAusgerichtet)
        verify(!findChild(pane, "loadingSpinner").visible)
        verify(!findChild(pane, "scrollDownButton").visible)
    }

    function test_sendingThroughTheComposerAddsARowAtTheEnd() {
        ChatFixture.addMany("group", "ben", 40, 600)
        const pane = openPane("group")
        const field = findChild(pane, "draftField")
        field.forceActiveFocus()
        keyClick("H")
        keyClick("i")
        compare(pane.model.draft, "Hi")
        keyClick(Qt.Key_Return)
        compare(pane.model.draft, "")
        compare(field.text, "")
        compare(timelineOf(pane).count, 41)
        compare(pane.model.messages.get(40).body, "Hi")
        // The own message is followed to the end, also once the server's copy is in.
        tryVerify(() => pane.model.messages.get(40).isPending === false)
        tryVerify(() => lastRowVisible(pane))
        verify(pane.istUnten)
    }

    function test_pagingBackKeepsTheFirstShownMessageInPlace() {
        ChatFixture.addMany("group", "ben", 80, 600)
        const pane = openPane("group")
        const timeline = timelineOf(pane)
        compare(timeline.count, 50)
        verify(pane.model.hasMoreOlder)
        const firstShown = pane.model.messages.get(0).id
        // Reading upwards until the older-messages row comes into view loads the page before.
        timeline.contentY = timeline.originY - timeline.topMargin
        tryCompare(timeline, "count", 80)
        tryCompare(pane.model, "isLoadingOlder", false)
        tryCompare(pane.model, "verankereAn", undefined)
        // The message that was first is still at the top, not the end of the list.
        compare(pane.model.messages.get(rowAt(pane, timeline.topMargin + 20)).id, firstShown)
        verify(!pane.istUnten)
        verify(!pane.model.hasMoreOlder)
    }

    function test_theUnreadDividerStandsBeforeTheFirstUnreadAndIsCentred() {
        ChatFixture.addMany("group", "ben", 45, 3600)
        const firstUnread = ChatFixture.add("group", "clara", "Neu 1", 120)
        for (let i = 2; i <= 12; ++i) ChatFixture.add("group", "clara", "Neu " + i, 120 - i)
        const pane = openPane("group", 12)
        compare(pane.model.firstUnreadId, firstUnread)
        const row = pane.model.messages.indexOfId(firstUnread)
        compare(pane.model.messages.get(row).showUnreadDivider, true)
        compare(pane.model.messages.get(row - 1).showUnreadDivider, false)
        // Centred a moment later: the divider's row is in the middle third of the timeline.
        const timeline = timelineOf(pane)
        tryVerify(() => {
            const shown = rowAt(pane, timeline.height / 2)
            return Math.abs(shown - row) <= 1
        })
        const dividers = []
        for (let i = 0; i < timeline.contentItem.children.length; ++i) {
            const divider = findChild(timeline.contentItem.children[i], "unreadDivider")
            if (divider && divider.visible) dividers.push(divider)
        }
        compare(dividers.length, 1)
    }

    function test_newMessagesWhileReadingFurtherUpAreCounted() {
        ChatFixture.addMany("group", "ben", 40, 600)
        verify(ChatFixture.goLive())
        const pane = openPane("group")
        const timeline = timelineOf(pane)
        timeline.contentY = timeline.originY - timeline.topMargin + 10
        tryCompare(pane, "istUnten", false)
        const button = findChild(pane, "scrollDownButton")
        tryCompare(button, "visible", true)

        ChatFixture.sendAs("ben", "group", "Seid ihr noch da?")
        tryCompare(timeline, "count", 41)
        tryCompare(pane, "ungeleseneUnten", 1)
        verify(!pane.istUnten)
        compare(findChild(button, "unreadBadgeText").text, "1")

        // The user's own message is followed to the end; the counter goes with being there.
        pane.model.draft = "Ja!"
        pane.model.send()
        tryVerify(() => pane.istUnten)
        compare(pane.ungeleseneUnten, 0)
        tryCompare(button, "visible", false)
    }

    function test_theScrollDownButtonGoesToTheEnd() {
        ChatFixture.addMany("group", "ben", 40, 600)
        const pane = openPane("group")
        const timeline = timelineOf(pane)
        timeline.contentY = timeline.originY - timeline.topMargin + 10
        const button = findChild(pane, "scrollDownButton")
        tryCompare(button, "opacity", 1)
        pane.ungeleseneUnten = 3
        mouseClick(button)
        tryVerify(() => pane.istUnten)
        compare(pane.ungeleseneUnten, 0)
        tryVerify(() => lastRowVisible(pane))
    }

    // The scroll bar sets the place without a flick: the rows made there
    // change the list's height first, which must not pull the view back to
    // the end it was following.
    function test_theScrollBarTakesTheViewAwayFromTheEnd_data() {
        return [{ tag: "top", position: 0 }, { tag: "middle", position: 0.4 }]
    }
    function test_theScrollBarTakesTheViewAwayFromTheEnd(data) {
        for (let i = 1; i <= 45; ++i) {
            const body = i % 4 ? "Kurz " + i
                               : "Eine längere Nachricht, die über mehrere Zeilen geht und "
                                 + "damit höher ist als die Zeilen um sie herum " + i
            ChatFixture.add("group", i % 3 ? "ben" : "clara", body, 3000 - i * 60)
        }
        const pane = openPane("group")
        const timeline = timelineOf(pane)
        verify(pane.istUnten)
        timeline.ScrollBar.vertical.position = data.position
        const chosen = timeline.contentY
        verify(chosen < timeline.contentHeight / 2 + timeline.originY, "still at the end: " + chosen)
        wait(100)
        compare(timeline.contentY, chosen)
        verify(!pane.istUnten)
        tryCompare(findChild(pane, "scrollDownButton"), "opacity", 1)
    }

    function test_readRowStandsUnderTheOwnLastMessageReadByAllWhileNobodyTypes() {
        ChatFixture.add("group", "ben", "Kommt ihr?", 600)
        ChatFixture.add("group", "anna", "Ja, gleich.", 300)
        ChatFixture.setRead("group", "ben", 100)
        ChatFixture.setRead("group", "clara", 100)
        ChatFixture.add("direct", "anna", "Bis morgen", 300)
        ChatFixture.setRead("direct", "ben", 100)
        verify(ChatFixture.goLive())

        const group = openPane("group")
        const groupRead = findChild(group, "readRow")
        tryCompare(groupRead, "visible", true)
        // Once someone else has written last, there is nothing of the user's to be read.
        ChatFixture.sendAs("clara", "group", "Ich auch")
        tryCompare(timelineOf(group), "count", 3)
        verify(!groupRead.visible)

        const direct = openPane("direct")
        const directRead = findChild(direct, "readRow")
        tryCompare(directRead, "visible", true)
        ChatFixture.typingAs("ben", "direct")
        tryCompare(findChild(direct, "typingRow"), "visible", true)
        verify(!directRead.visible)
    }

    function test_theErrorLineShowsUntilDismissed() {
        const pane = openPane("direct")
        const banner = findChild(pane, "errorBanner")
        verify(!banner.visible)
        pane.model.errorMessage = "Die Nachricht konnte nicht gesendet werden."
        verify(banner.visible)
        compare(findChild(pane, "errorText").text, "Die Nachricht konnte nicht gesendet werden.")
        mouseClick(findChild(pane, "errorDismiss"))
        verify(!pane.model.hasErrorMessage)
        verify(!banner.visible)
        pane.model.errorMessage = "Noch einmal"
        verify(banner.visible)
    }

    // Opened while the server is away: the pane says the messages could not
    // be loaded and that they come with the connection; the text typed
    // meanwhile fails and stays; back on line, the history comes by itself,
    // above the failed send, and the view rests at the end.
    function test_aChatOpenedOfflineLoadsWhenTheConnectionIsBack() {
        ChatFixture.addMany("group", "ben", 30, 600)
        verify(ChatFixture.goLive())
        const conversation = ChatFixture.conversation("group", 0)
        ChatFixture.stopServer()
        tryCompare(session, "wsConnected", false, 10000)
        const pane = createTemporaryObject(paneComponent, testCase, {
            session: session, conversation: conversation,
            currentUserId: ChatFixture.userId("anna")
        })
        tryCompare(pane.model, "isLoading", false)
        verify(pane.model.loadFailed)
        const notice = findChild(pane, "loadNotice")
        verify(notice.visible)
        compare(findChild(notice, "loadFailedTitle").text,
                "Nachrichten konnten nicht geladen werden.")
        verify(findChild(notice, "loadFailedHint").visible)
        verify(findChild(notice, "loadRetry").visible)
        verify(!findChild(pane, "loadingSpinner").visible)
        verify(findChild(pane, "errorBanner").visible)

        const field = findChild(pane, "draftField")
        field.forceActiveFocus()
        keyClick("H")
        keyClick("i")
        keyClick(Qt.Key_Return)
        const timeline = timelineOf(pane)
        tryVerify(() => timeline.count === 1 && pane.model.messages.get(0).isFailed)
        // The notice stands above the failed send, both inside the pane.
        tryVerify(() => timeline.itemAtIndex(0) !== null)
        const below = timeline.itemAtIndex(0).mapToItem(null, 0, 0).y
        verify(notice.mapToItem(null, 0, notice.height).y <= below + 1)
        verify(notice.mapToItem(null, 0, 0).y >= timeline.mapToItem(null, 0, 0).y - 1)
        pane.model.draft = "Noch da?"
        snapShot("chat-load-failed")

        ChatFixture.restartServer()
        tryCompare(session, "wsConnected", true, 20000)
        tryCompare(timeline, "count", 31)
        tryCompare(pane.model, "loadFailed", false)
        verify(!notice.visible)
        const last = pane.model.messages.get(30)
        compare(last.body, "Hi")
        verify(last.isFailed)
        compare(pane.model.messages.get(29).body, "30")
        compare(pane.model.draft, "Noch da?")
        tryVerify(() => lastRowVisible(pane))
        tryCompare(pane.model, "hasErrorMessage", true)
        snapShot("chat-loaded-after-reconnect")
    }

    function snapShot(name) {
        const folder = ChatFixture.screenshotFolder()
        if (folder.length === 0)
            return
        wait(50)
        grabImage(testCase).save(folder + "/" + name + ".png")
    }

    function bubbleOf(pane, id) {
        const timeline = timelineOf(pane)
        timeline.positionViewAtIndex(pane.model.messages.indexOfId(id), ListView.Contain)
        let found = null
        tryVerify(() => (found = findChild(timeline, "bubble_" + id)) !== null)
        return found
    }

    // A picture loads into its bubble and opens in the viewer; a PDF opens
    // outside; a file the server does not have shows the error line.
    function test_attachmentsOpenWhereTheyBelong() {
        const picture = ChatFixture.addAttachment("direct", "ben", "Gipfel.png", "image/png", "g1.png", true)
        const pdf = ChatFixture.addAttachment("direct", "ben", "../../Angebot.pdf", "application/pdf",
                                              "a1.pdf", false)
        const gone = ChatFixture.addAttachment("direct", "ben", "weg.pdf", "application/pdf", "w1.pdf",
                                               false, false)
        const pane = openPane("direct")

        const shown = findChild(bubbleOf(pane, picture), "attachmentPicture")
        tryCompare(shown, "status", ServerPicture.Ready)
        // Scaled to fit 260 × 260, as large as that allows.
        compare(shown.width, 260)
        compare(shown.height, 195)
        mouseClick(shown)
        tryVerify(() => pane.zeigtBild)
        const viewer = findChild(pane, "imageViewer")
        verify(viewer)
        tryCompare(viewer, "status", LocalPicture.Ready)
        mouseClick(findChild(viewer, "closeButton"))
        verify(!pane.zeigtBild)

        mouseClick(findChild(bubbleOf(pane, pdf), "attachmentRow"))
        tryVerify(() => ChatFixture.openedFiles().length === 1)
        const opened = ChatFixture.openedFiles()[0]
        compare(opened.split("/").pop(), "Angebot.pdf")
        verify(!pane.zeigtBild)
        verify(!pane.model.hasErrorMessage)

        mouseClick(findChild(bubbleOf(pane, gone), "attachmentRow"))
        tryCompare(pane.model, "errorMessage", "Anhang konnte nicht geladen werden.")
        compare(ChatFixture.openedFiles().length, 1)
    }

    // A video shows its bubble and opens in the player; the attach menu
    // offers the camera, whose sheet tells that there is none.
    function test_videosPlayAndRecordInTheirSheets() {
        const video = ChatFixture.addAttachment("direct", "ben", "Wasserfall.mp4", "video/mp4",
                                                "v1.mp4", false)
        const pane = openPane("direct")
        const sheets = findChild(pane, "videoSheets")
        const bubble = findChild(bubbleOf(pane, video), "videoBubble")
        verify(bubble)
        compare(findChild(bubbleOf(pane, video), "attachmentRow").visible, false)
        mouseClick(bubble)
        tryVerify(() => sheets.isPlaying)
        verify(sheets.playing.toString().endsWith("/Wasserfall.mp4"))
        const player = findChild(pane, "videoPlayer")
        verify(player)
        mouseClick(findChild(player, "closePlayer"))
        tryVerify(() => !sheets.isPlaying)

        verify(findChild(pane, "composer").canCaptureVideo)
        findChild(pane, "captureVideo").triggered()
        tryVerify(() => sheets.isCapturing)
        const capture = findChild(pane, "videoCapture")
        tryCompare(findChild(capture, "fehlerZeile"), "text", "Keine Kamera gefunden.")
        mouseClick(findChild(capture, "abbrechen"))
        tryVerify(() => !sheets.isCapturing)
        verify(!pane.model.isUploading)
    }

    // The whole road of a voice message in the pane: the recording strip shows
    // while the microphone runs, the recording waits above the composer, and
    // sent it becomes a bubble that fetches and plays the server's copy.
    function test_aVoiceMessageIsRecordedSentAndPlayed() {
        const pane = openPane("direct")
        const mic = findChild(pane, "micButton")
        const strip = findChild(pane, "voiceRow")
        verify(!strip.visible)
        mouseClick(mic)
        tryVerify(() => pane.model.voiceRecorder.isRecording)
        tryVerify(() => strip.visible && findChild(pane, "recordingOverlay").visible)
        tryCompare(findChild(pane, "recordingTime"), "text", "0:01", 5000)
        mouseClick(mic)
        const preview = findChild(pane, "voicePreview")
        tryVerify(() => preview.visible)
        verify(strip.visible)
        const rows = pane.model.messages.count
        mouseClick(findChild(preview, "previewSend"))
        tryVerify(() => !strip.visible)
        tryCompare(pane.model.messages, "count", rows + 1, 10000)
        const sent = pane.model.messages.get(rows).id
        tryVerify(() => sent > 0 && !pane.model.messages.get(rows).isPending, 10000)
        const bubble = findChild(bubbleOf(pane, pane.model.messages.get(rows).id), "voiceBubble")
        verify(bubble)
        const play = findChild(bubble, "voicePlayButton")
        mouseClick(play)
        tryCompare(play, "help", "Anhalten", 10000)
        mouseClick(play)
        tryCompare(play, "help", "Abspielen")
        verify(!pane.model.hasErrorMessage)
    }

    // The attach menu's file picker opens (its implementation is a QML module
    // of its own, missing at run time until someone opens it) and sends what
    // was chosen.
    function test_theFilePickerOpensAndSendsTheChosenFile() {
        const pane = openPane("direct")
        const rows = pane.model.messages.count
        mouseClick(findChild(pane, "attachButton"))
        const menu = findChild(pane, "attachMenu")
        tryCompare(menu, "opened", true)
        menu.itemAt(0).triggered()
        menu.close()
        const picker = findChild(pane, "uploadPicker")
        tryVerify(() => picker.visible)
        // The user's pictures or home folder (or where the last one chose
        // from), with the secure chat's filters.
        compare(picker.currentFolder, DialogFolder.forAttachments)
        compare(picker.nameFilters.length, 4)
        compare(picker.nameFilters[0], "Alle Dateien (*)")
        // Its buttons are Qt's own, in German as the rest.
        compare(qsTranslate("QPlatformTheme", "Open"), "Öffnen")
        compare(qsTranslate("QPlatformTheme", "Cancel"), "Abbrechen")
        // What the dialog reports when the user picked a file and pressed "Öffnen".
        const chosen = ChatFixture.writeTempFile("notiz.txt", "Bis Samstag!")
        picker.selectedFile = chosen
        picker.accepted()
        picker.close()
        tryVerify(() => !picker.visible)
        tryCompare(pane.model.messages, "count", rows + 1, 10000)
        verify(!pane.model.hasErrorMessage)
        // The next one, in this pane or another, opens where this one chose.
        const folder = String(chosen).substring(0, String(chosen).lastIndexOf("/"))
        compare(String(DialogFolder.forAttachments), folder)
        menu.itemAt(0).triggered()
        tryVerify(() => picker.visible)
        compare(String(picker.currentFolder), folder)
        picker.close()
    }

    // What the composer offers and holds back, by what is going on. A
    // recording holds back the attach menu, the emoji button and the field,
    // but an upload that runs meanwhile does not hold back the microphone
    // that stops it. Microphone and send button take turns.
    function test_theComposerFollowsWhatIsGoingOn_data() {
        return [
            { tag: "empty", state: "empty", attach: true, emoji: true, field: true, mic: true, send: false },
            { tag: "typing", state: "typing", attach: true, emoji: true, field: true, mic: false, send: true,
              sendEnabled: true },
            { tag: "recording", state: "recording", attach: false, emoji: false, field: false, mic: true,
              send: false },
            { tag: "recording while an upload runs", state: "recordingUploading", attach: false, emoji: false,
              field: false, mic: true, send: false },
            { tag: "uploading", state: "uploading", attach: false, emoji: true, field: true, mic: true,
              send: false },
            { tag: "voice pending", state: "pending", attach: true, emoji: true, field: false, mic: false,
              send: true, sendEnabled: false },
            { tag: "editing", state: "editing", attach: true, emoji: true, field: true, mic: false, send: true,
              sendEnabled: true },
        ]
    }
    function test_theComposerFollowsWhatIsGoingOn(data) {
        const mine = ChatFixture.add("direct", "anna", "Bis später", 60)
        const pane = openPane("direct")
        const model = pane.model
        const mic = findChild(pane, "micButton")
        const upload = () => {
            ChatFixture.delayNextUpload(60000)
            model.uploadFile(ChatFixture.writeTempFile("liste.txt", "Brot"))
            verify(model.isUploading)
        }
        switch (data.state) {
        case "typing": model.draft = "Hallo"; break
        case "recording": mouseClick(mic); break
        case "recordingUploading": mouseClick(mic); upload(); break
        case "uploading": upload(); break
        case "pending":
            mouseClick(mic)
            tryVerify(() => model.voiceRecorder.isRecording)
            wait(300)
            mouseClick(mic)
            tryVerify(() => model.pendingVoice !== undefined)
            break
        case "editing": model.startEdit(mine); break
        }
        if (data.state.startsWith("recording")) tryVerify(() => model.voiceRecorder.isRecording)
        compare(findChild(pane, "attachButton").enabled, data.attach)
        compare(findChild(pane, "emojiButton").enabled, data.emoji)
        compare(findChild(pane, "draftField").enabled, data.field)
        compare(mic.visible, data.mic)
        if (data.mic) verify(mic.enabled)
        const send = findChild(pane, "sendButton")
        compare(send.visible, data.send)
        if (data.send) compare(send.enabled, data.sendEnabled)
        if (data.state === "recordingUploading") {
            // The microphone still stops the recording while the file goes up.
            mouseClick(mic)
            tryVerify(() => model.pendingVoice !== undefined)
            verify(model.isUploading)
        }
        if (model.voiceRecorder.isRecording) model.voiceRecorder.cancel()
        model.discardPendingVoice()
    }

    // A tap records hands-free: the strip shows the lock and its stop, which
    // hands the recording over. Held down, the microphone records while held
    // and hands over on release; slid up while held, it locks. Escape throws
    // a running recording away.
    function test_theRecordingLocksAndEscapeCancels_data() {
        return [
            { tag: "tap", hold: false, slide: false },
            { tag: "held", hold: true, slide: false },
            { tag: "held and slid up", hold: true, slide: true },
        ]
    }
    function test_theRecordingLocksAndEscapeCancels(data) {
        const pane = openPane("direct")
        const model = pane.model
        const mic = findChild(pane, "micButton")
        const stop = findChild(pane, "recordingStop")
        if (data.hold) {
            mousePress(mic)
            tryVerify(() => model.voiceRecorder.isRecording)
            verify(!model.voiceLocked)
            wait(Qt.styleHints.mousePressAndHoldInterval + 300)
            if (data.slide) {
                mouseMove(mic, mic.width / 2, -60, -1, Qt.LeftButton)
                tryVerify(() => model.voiceLocked)
                mouseRelease(mic, mic.width / 2, -60)
            } else {
                verify(!stop.visible)
                mouseRelease(mic)
                tryVerify(() => model.pendingVoice !== undefined)
                verify(!model.voiceRecorder.isRecording)
                verify(!model.voiceLocked)
                model.discardPendingVoice()
            }
        } else {
            mouseClick(mic)
        }
        if (data.hold && !data.slide) return
        verify(model.voiceRecorder.isRecording)
        verify(model.voiceLocked)
        tryVerify(() => stop.visible)
        compare(findChild(pane, "recordingLocked").visible, true)
        if (data.slide) {
            keyClick(Qt.Key_Escape)
            tryVerify(() => !model.voiceRecorder.isRecording)
            verify(!model.voiceLocked)
            compare(model.pendingVoice, undefined)
            return
        }
        wait(300)
        mouseClick(stop)
        tryVerify(() => model.pendingVoice !== undefined)
        verify(!model.voiceRecorder.isRecording)
        verify(!model.voiceLocked)
        model.discardPendingVoice()
    }

    // Files dropped on the timeline go up one upload each; a dropped web
    // address is no file and starts nothing.
    function test_droppedFilesGoUpOneUploadEach() {
        const pane = openPane("direct")
        const rows = pane.model.messages.count
        const area = findChild(pane, "timelineArea")
        const files = [ChatFixture.writeTempFile("eins.txt", "1"), ChatFixture.writeTempFile("zwei.txt", "2"),
                       ChatFixture.writeTempFile("drei.txt", "3")]
        compare(PointerInput.dropUrls(area, 50, 50, files.concat(["https://example.org/x.txt"])),
                Qt.CopyAction)
        verify(pane.model.isUploading)
        tryCompare(pane.model.messages, "count", rows + 3, 10000)
        tryVerify(() => !pane.model.isUploading, 10000)
        verify(!pane.model.hasErrorMessage)

        compare(PointerInput.dropUrls(area, 50, 50, ["https://example.org/x.txt"]), Qt.IgnoreAction)
        verify(!pane.model.isUploading)
    }

    // Every sheet the pane names as built is there to open.
    function test_theSheetTableSaysWhatIsBuilt_data() {
        return [
            { tag: "partnerInfo", item: "partnerSheet" },
            { tag: "groupInfo", item: "groupSheets" },
            { tag: "secureChat", item: "secureChatLoader" },
            { tag: "thread", item: "chatSheets" },
            { tag: "forward", item: "chatSheets" },
            { tag: "channels", item: "groupSheets" },
            { tag: "scheduleCompose", item: "chatSheets" },
            { tag: "scheduledList", item: "chatSheets" },
            { tag: "emojiForReaction", item: "chatSheets" },
            { tag: "emojiForDraft", item: "chatSheets" },
            { tag: "videoPlayer", item: "videoSheets" },
            { tag: "imageViewer", item: "bildSheet" },
        ]
    }
    function test_theSheetTableSaysWhatIsBuilt(data) {
        const pane = openPane("direct")
        verify(pane.model.hasSheet(data.tag))
        verify(findChild(pane, data.item))
    }

    function test_theTitleOpensThePartnerSheet() {
        const pane = openPane("direct")
        verify(!pane.showPartnerInfo)
        mouseClick(findChild(pane, "titleButton"))
        verify(pane.showPartnerInfo)
        const sheet = findChild(pane, "partnerInfo")
        verify(sheet)
        compare(findChild(sheet, "kindLine").text, "Direktnachricht")
        mouseClick(findChild(sheet, "fertig"))
        verify(!pane.showPartnerInfo)
    }

    // The texts of the menu's entries, in order.
    function menuEntries(pane) {
        const menu = findChild(pane, "messageMenu")
        const shown = []
        for (let i = 0; i < menu.count; ++i) {
            const sub = menu.menuAt(i)
            shown.push(sub ? sub.title : menu.itemAt(i).text)
        }
        return shown
    }
    function menuItem(menu, name) {
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item && item.objectName === name) return item
        }
        return null
    }

    // The keyboard goes back to the composer where the user types next:
    // after "Antworten" and "Bearbeiten" (behind the text), after an emoji
    // from the composer's picker, and after a sheet or the viewer closed.
    function test_theKeyboardGoesBackToTheComposer() {
        const others = ChatFixture.add("direct", "ben", "Von Ben", 300)
        const own = ChatFixture.add("direct", "anna", "Von Anna", 100)
        const pane = openPane("direct")
        const menu = findChild(pane, "messageMenu")
        const rows = pane.model.messages
        const field = findChild(pane, "draftField")

        field.forceActiveFocus()
        pane.menuFor(rows.get(rows.indexOfId(others)))
        tryCompare(menu, "opened", true)
        menuItem(menu, "reply").triggered()
        tryCompare(menu, "visible", false)
        tryVerify(() => field.activeFocus, 5000, "after Antworten")
        keyClick(Qt.Key_J)
        compare(pane.model.draft, "j")
        pane.model.cancelContext()
        pane.model.draft = ""

        pane.menuFor(rows.get(rows.indexOfId(own)))
        tryCompare(menu, "opened", true)
        menuItem(menu, "edit").triggered()
        tryCompare(menu, "visible", false)
        tryVerify(() => field.activeFocus, 5000, "after Bearbeiten")
        keyClick(Qt.Key_X)
        compare(pane.model.draft, "Von Annax")
        pane.model.cancelContext()

        const sheets = findChild(pane, "chatSheets")
        verify(sheets.canPickEmojiForDraft)
        pane.model.draft = "Hallo "
        mouseClick(findChild(pane, "emojiButton"))
        tryCompare(sheets.emojiSheet, "opened", true)
        sheets.emojiSheet.pick("😀")
        tryVerify(() => field.activeFocus, 5000, "after an emoji")
        keyClick(Qt.Key_A)
        compare(pane.model.draft, "Hallo 😀a")
        pane.model.draft = ""

        field.forceActiveFocus()
        pane.showPartnerInfo = true
        const partner = findChild(pane, "partnerSheet")
        tryCompare(partner, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(partner, "visible", false)
        tryVerify(() => field.activeFocus, 5000, "after the partner sheet")
    }

    // A short timeline sits at the bottom and grows, message by message, past
    // the pane's height, with rows of different heights (and the pane resized):
    // the list's size never loops on its content (a warning fails the run).
    function test_aShortTimelineGrowsPastThePane() {
        const lang = "Eine deutlich längere Nachricht, die über mehrere Zeilen geht, damit "
                   + "die Zeilen verschieden hoch sind."
        for (let i = 0; i < 4; ++i)
            ChatFixture.add("direct", i % 2 ? "ben" : "anna", i % 3 ? "kurz" : lang, 3000 - i * 60)
        const pane = openPane("direct")
        const timeline = timelineOf(pane)
        // Short: the rows end at the bottom of the pane.
        verify(timeline.contentHeight < timeline.height)
        const last = findChild(timeline, "bubble_" + pane.model.messages.get(3).id)
        const bottom = last.mapToItem(pane, 0, last.height).y
        verify(Math.abs(timeline.mapToItem(pane, 0, timeline.height).y - timeline.bottomMargin
                        - bottom) < 2, "bottom " + bottom)
        verify(ChatFixture.goLive())
        // Each arrives while the list still scrolls to the one before.
        for (let i = 0; i < 6; ++i) {
            ChatFixture.sendAs("ben", "direct", i % 2 ? "noch eine" : lang)
            wait(150)
        }
        tryCompare(pane.model.messages, "count", 10)
        wait(300)  // the last scroll comes to rest
        const height = testCase.height
        for (const changed of [300, 700, height]) {
            testCase.height = changed
            wait(100)
        }
    }

    // While a sheet or the player is in front, typing reaches it and never
    // the draft behind; Escape closes it (the capture sheet has its own
    // button) and the keyboard is back in the composer.
    function test_typingWhileASheetIsOpenStaysInTheSheet_data() {
        return [{tag: "video player", escapeCloses: true},
                {tag: "video capture", escapeCloses: false},
                {tag: "partner sheet", escapeCloses: true}]
    }
    function test_typingWhileASheetIsOpenStaysInTheSheet(data) {
        const video = ChatFixture.addAttachment("direct", "ben", "Wasserfall.mp4", "video/mp4",
                                                "v2.mp4", false)
        const pane = openPane("direct")
        const sheets = findChild(pane, "videoSheets")
        const field = findChild(pane, "draftField")
        field.forceActiveFocus()
        let popup = null
        let isOpen = null
        if (data.tag === "video player") {
            mouseClick(findChild(bubbleOf(pane, video), "videoBubble"))
            popup = findChild(pane, "videoPlayerSheet")
            isOpen = () => sheets.isPlaying
        } else if (data.tag === "video capture") {
            findChild(pane, "captureVideo").triggered()
            popup = findChild(pane, "videoCaptureSheet")
            isOpen = () => sheets.isCapturing
        } else {
            pane.showPartnerInfo = true
            popup = findChild(pane, "partnerSheet")
            isOpen = () => pane.showPartnerInfo
        }
        tryCompare(popup, "opened", true)
        verify(isOpen())
        verify(!field.activeFocus)
        keyClick(Qt.Key_Q)
        compare(pane.model.draft, "")
        if (data.escapeCloses)
            keyClick(Qt.Key_Escape)
        else
            mouseClick(findChild(findChild(pane, "videoCapture"), "abbrechen"))
        tryVerify(() => !isOpen())
        tryCompare(popup, "visible", false)
        tryVerify(() => field.activeFocus)
        keyClick(Qt.Key_W)
        compare(pane.model.draft, "w")
    }

    // Escape closes the picture viewer.
    function test_escapeClosesTheImageViewer() {
        const picture = ChatFixture.addAttachment("direct", "ben", "Gipfel.png", "image/png", "esc.png", true)
        const pane = openPane("direct")
        const shown = findChild(bubbleOf(pane, picture), "attachmentPicture")
        tryCompare(shown, "status", ServerPicture.Ready)
        mouseClick(shown)
        tryVerify(() => pane.zeigtBild)
        tryCompare(findChild(pane, "imageViewer"), "status", LocalPicture.Ready)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !pane.zeigtBild)
        tryVerify(() => findChild(pane, "draftField").activeFocus)
    }

    // The rectangle `popup` draws lies inside its window.
    function verifyInsideWindow(popup, what) {
        const box = popup.background
        const at = box.mapToItem(null, 0, 0)
        const window = box.Window
        verify(box.width > 0 && box.height > 0, what + ": drawn")
        verify(at.x >= 0 && at.y >= 0 && at.x + box.width <= window.width
               && at.y + box.height <= window.height,
               what + ": " + at.x + "," + at.y + " " + box.width + "×" + box.height
               + " in " + window.width + "×" + window.height)
    }

    // Opened at a point near the bottom edge (and near a side), the message
    // menu and its reaction submenu open upwards and inwards.
    function test_theMessageMenuStaysInsideTheWindow_data() {
        return [{tag: "bottom right", author: "anna", at: 0.98, before: false},
                {tag: "bottom left", author: "ben", at: 0.02, before: false},
                {tag: "bottom right, opened before", author: "anna", at: 0.98, before: true}]
    }
    function test_theMessageMenuStaysInsideTheWindow(data) {
        ChatFixture.addMany("direct", "ben", 20, 3000)
        const last = ChatFixture.add("direct", data.author, "Die letzte Nachricht", 60)
        const pane = openPane("direct")
        const menu = findChild(pane, "messageMenu")
        const bubble = bubbleOf(pane, last)
        tryVerify(() => lastRowVisible(pane))
        // Opened before with fewer entries, the menu's old height must not
        // decide where it goes now; opened for the first time, nor must the
        // height it has before its entries are laid out.
        if (data.before) {
            const rows = pane.model.messages
            pane.menuFor(rows.get(rows.count - 2))
            tryCompare(menu, "opened", true)
            menu.dismiss()
            tryCompare(menu, "visible", false)
        }
        const click = bubble.mapToItem(null, bubble.width * data.at, bubble.height - 2)
        mouseClick(bubble, bubble.width * data.at, bubble.height - 2, Qt.RightButton)
        tryCompare(menu, "opened", true)
        waitForRendering(menu.contentItem)
        verifyInsideWindow(menu, "the menu")
        // Where the click was: upwards from it, and beside it.
        const box = menu.background
        const at = box.mapToItem(null, 0, 0)
        verify(Math.abs(at.y + box.height - click.y) <= 2, "bottom " + (at.y + box.height))
        verify(Math.abs(at.x - click.x) <= 2 || Math.abs(at.x + box.width - click.x) <= 2,
               "side " + at.x)
        verify(menuItem(menu, "delete") !== null || data.author !== "anna")
        const reaction = menu.menuAt(0)
        verify(reaction)
        mouseClick(menu.itemAt(0))
        tryCompare(reaction, "opened", true)
        waitForRendering(reaction.contentItem)
        verifyInsideWindow(reaction, "the reaction menu")
        menu.dismiss()
        tryCompare(menu, "visible", false)
    }

    function test_theMessageMenuOffersWhatTheUserMayDo() {
        const others = ChatFixture.add("group", "ben", "Von Ben", 300)
        const system = ChatFixture.add("group", "ben", "Ben ist beigetreten", 250, { system: true })
        const gone = ChatFixture.add("group", "anna", "weg", 200, { deleted: true })
        const own = ChatFixture.add("group", "anna", "Von Anna", 100)
        // Anna is the group's admin: she may pin.
        const pane = openPane("group")
        const menu = findChild(pane, "messageMenu")
        const rows = pane.model.messages

        const common = ["Reaktion", "Kopieren", "Antworten", "Im Thread antworten", "Weiterleiten"]
        const cases = [
            { id: others, entries: common.concat(["Anpinnen"]) },
            { id: own, entries: common.concat(["Anpinnen", "Bearbeiten", "Löschen"]) },
        ]
        for (const c of cases) {
            pane.menuFor(rows.get(rows.indexOfId(c.id)))
            tryCompare(menu, "opened", true)
            compare(menuEntries(pane), c.entries, "menu of " + c.id)
            menu.close()
            tryCompare(menu, "visible", false)
        }
        // The quick reactions come first, in their order.
        pane.menuFor(rows.get(rows.indexOfId(others)))
        tryCompare(menu, "opened", true)
        const reactions = menu.menuAt(0)
        compare(reactions.title, "Reaktion")
        compare(reactions.count, 8)  // six, a separator and "Mehr …"
        compare(reactions.itemAt(0).text, "👍")
        compare(reactions.itemAt(5).text, "🙏")
        compare(reactions.itemAt(7).text, "Mehr …")
        reactions.itemAt(0).triggered()
        tryVerify(() => rows.get(rows.indexOfId(others)).reactions.some(r => r.emoji === "👍"))
        menu.close()
        tryCompare(menu, "visible", false)

        for (const none of [system, gone]) {
            pane.menuFor(rows.get(rows.indexOfId(none)))
            verify(!menu.visible, "no menu for " + none)
        }

        // Answering shows the reply line above the composer; its close button ends it.
        pane.menuFor(rows.get(rows.indexOfId(others)))
        tryCompare(menu, "opened", true)
        menuItem(menu, "reply").triggered()
        const banner = findChild(pane, "contextBanner")
        verify(banner.visible)
        compare(findChild(banner, "contextBody").text, "Von Ben")
        mouseClick(findChild(banner, "contextCancel"))
        verify(!banner.visible)
        menu.close()
        tryCompare(menu, "visible", false)

        // Editing puts the text into the composer, whose button then saves.
        pane.menuFor(rows.get(rows.indexOfId(own)))
        tryCompare(menu, "opened", true)
        menuItem(menu, "edit").triggered()
        compare(findChild(pane, "draftField").text, "Von Anna")
        verify(findChild(pane, "composer").editing)
        verify(banner.visible)
        compare(banner.isEdit, true)
    }
}
