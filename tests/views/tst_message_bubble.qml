import QtQuick
import QtTest
import Tavrin.Kit
import Tavrin.Views

// The bubble as the timeline hands it one message (the role values) and what
// it shows, hides and reports for each kind of message.
TestCase {
    id: testCase
    name: "MessageBubble"
    when: windowShown
    // Shown, so that the parts are laid out and take clicks.
    visible: true
    width: 600
    height: 800

    Component {
        id: bubbleComponent
        MessageBubble {
            width: 500
            currentUserId: 7
            verfuegbareBreite: 500
        }
    }

    SignalSpy {
        id: spy
    }

    function initTestCase() {
        ServerDates.timeZone = "Europe/Berlin"
    }

    function message(fields) {
        const base = {
            id: 42, conversationId: 1, userId: 3, userName: "Anna Berg", kind: "text",
            body: "Hallo zusammen", createdAt: "2024-05-07 09:05:00", editedAt: undefined,
            replyToId: undefined, isDeleted: false, reactions: [], attachments: [],
            threadId: undefined, threadCount: 0, isPinned: false, cloudCard: undefined,
            isOwn: false, isPending: false, isFailed: false, tick: "none",
            showDayDivider: false, dayLabel: "", showUnreadDivider: false
        }
        return Object.assign(base, fields || {})
    }

    function make(fields, properties) {
        const props = Object.assign({ message: message(fields) }, properties || {})
        const bubble = createTemporaryObject(bubbleComponent, testCase, props)
        verify(bubble)
        return bubble
    }

    function child(bubble, name) {
        const found = findChild(bubble, name)
        verify(found, "no " + name)
        return found
    }

    function shown(bubble, name) {
        const found = findChild(bubble, name)
        return found !== null && found.visible
    }

    function test_sideColourAndSenderName_data() {
        return [
            { tag: "someone else's with header", own: false, header: true, name: true },
            { tag: "someone else's without header", own: false, header: false, name: false },
            { tag: "own never names the sender", own: true, header: true, name: false },
        ]
    }
    function test_sideColourAndSenderName(data) {
        const bubble = make({ isOwn: data.own, userId: data.own ? 7 : 3 },
                            { showsHeader: data.header })
        const column = child(bubble, "messageColumn")
        if (data.own) {
            compare(column.x + column.width, bubble.width)
            compare(child(bubble, "bubble").color, ChatStyle.accent)
            compare(child(bubble, "bodyText").color, Qt.color("white"))
        } else {
            compare(column.x, 0)
            verify(child(bubble, "bubble").color !== ChatStyle.accent)
            compare(child(bubble, "bodyText").color, ChatStyle.primary)
        }
        compare(shown(bubble, "senderName"), data.name)
        if (data.name) compare(child(bubble, "senderName").text, "Anna Berg")
    }

    function test_textFooterAndDeletion_data() {
        const card = { itemType: "file", itemId: 9, name: "Plan.pdf", ownerId: 3, mimeType: "application/pdf",
                       size: 100, hasThumbnail: false, shareKind: "copy", permission: "view", expiresAt: undefined }
        const pdf = { id: 5, filename: "a.pdf", originalName: "Angebot.pdf", mimeType: "application/pdf", size: 1200 }
        return [
            { tag: "plain", fields: {}, body: "Hallo zusammen", italic: false, edited: false, card: false, attachments: 0 },
            { tag: "edited", fields: { editedAt: "2024-05-07 09:06:00" }, body: "Hallo zusammen", italic: false,
              edited: true, card: false, attachments: 0 },
            { tag: "deleted and edited", fields: { isDeleted: true, editedAt: "2024-05-07 09:06:00", cloudCard: card,
                                                   attachments: [pdf], isPinned: true, threadCount: 2,
                                                   reactions: [{ emoji: "👍", userIds: [3] }] },
              body: "Nachricht gelöscht", italic: true, edited: false, card: false, attachments: 0 },
            { tag: "cloud card hides the body", fields: { cloudCard: card }, body: null, italic: false,
              edited: false, card: true, attachments: 0 },
            { tag: "empty body, nothing else", fields: { body: "" }, body: null, italic: false, edited: false,
              card: false, attachments: 0 },
            { tag: "markup stays text", fields: { body: "<b>fett</b> & *so*" }, body: "<b>fett</b> & *so*",
              italic: false, edited: false, card: false, attachments: 0 },
        ]
    }
    function test_textFooterAndDeletion(data) {
        const bubble = make(data.fields)
        const body = child(bubble, "bodyText")
        compare(body.visible, data.body !== null)
        if (data.body !== null) {
            compare(body.text, data.body)
            compare(body.font.italic, data.italic)
        }
        compare(child(bubble, "footerText").text, data.edited ? "bearbeitet 11:05" : "11:05")
        compare(shown(bubble, "cloudCard"), data.card)
        compare(shown(bubble, "attachment"), data.attachments > 0)
        if (data.fields.isDeleted) {
            verify(shown(bubble, "pinMark"))
            verify(shown(bubble, "reaction"))
            verify(shown(bubble, "threadLine"))
        }
    }

    function test_deletedReplyKeepsItsQuote() {
        const bubble = make({ isDeleted: true, replyToId: 40 },
                            { replyPreview: { messageId: 40, userName: "Ben", body: "Frage?" } })
        verify(shown(bubble, "replyQuote"))
        compare(child(bubble, "bodyText").text, "Nachricht gelöscht")
    }

    function test_unreadableTimeLeavesTheTimeEmpty() {
        compare(child(make({ createdAt: "2024-05-07T09:05:00" }), "footerText").text, "")
        compare(child(make({ createdAt: "", editedAt: "2024-05-07 09:06:00" }), "footerText").text,
                "bearbeitet")
    }

    function test_ticksOnlyOnOwnMessages_data() {
        return [
            { tag: "own none", own: true, tick: "none", name: null },
            { tag: "own sent", own: true, tick: "sent", name: "gesendet" },
            { tag: "own delivered", own: true, tick: "delivered", name: "zugestellt" },
            { tag: "own read", own: true, tick: "read", name: "gelesen" },
            { tag: "own pending", own: true, tick: "none", pending: true, name: "wird gesendet" },
            { tag: "own failed", own: true, tick: "sent", failed: true, name: "nicht gesendet" },
            { tag: "someone else's read", own: false, tick: "read", name: null },
            { tag: "someone else's failed", own: false, tick: "none", failed: true, name: null },
        ]
    }
    function test_ticksOnlyOnOwnMessages(data) {
        const bubble = make({ isOwn: data.own, tick: data.tick, isPending: data.pending === true,
                              isFailed: data.failed === true })
        compare(shown(bubble, "tick"), data.name !== null)
        if (data.name !== null) compare(child(bubble, "tick").Accessible.name, data.name)
        compare(child(bubble, "footerText").text, "11:05")
    }

    function test_deliveryStateGivenByTheOwnerWins() {
        const bubble = make({ isOwn: true, tick: "sent" }, { deliveryState: "read" })
        compare(child(bubble, "tick").Accessible.name, "gelesen")
    }

    function test_replyQuoteReportsTheQuotedId_data() {
        return [{ tag: "someone else's", own: false }, { tag: "own", own: true }]
    }
    function test_replyQuoteReportsTheQuotedId(data) {
        const bubble = make({ replyToId: 40, isOwn: data.own },
                            { replyPreview: { messageId: 40, userName: "Ben", body: "Kommst du morgen?" } })
        compare(child(bubble, "quoteAuthor").text, "Ben")
        compare(child(bubble, "quoteBody").text, "Kommst du morgen?")
        spy.clear()
        spy.target = bubble
        spy.signalName = "tapReply"
        mouseClick(child(bubble, "replyQuote"))
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], 40)
        verify(!shown(make({}), "replyQuote"))
    }

    function test_reactionChipsMarkMineAndReportTheirEmoji() {
        const bubble = make({ reactions: [{ emoji: "👍", userIds: [3, 7] }, { emoji: "😂", userIds: [3] }] })
        const chips = []
        const row = child(bubble, "reactions")
        for (let i = 0; i < row.children.length; ++i)
            if (row.children[i].objectName === "reaction" && row.children[i].visible)
                chips.push(row.children[i])
        compare(chips.length, 2)
        compare(chips[0].modelData.emoji, "👍")
        compare(findChild(chips[0], "reactionCount").text, "2")
        compare(findChild(chips[1], "reactionCount").text, "1")
        verify(chips[0].mine)
        verify(!chips[1].mine)
        verify(chips[0].color.a > chips[1].color.a)

        spy.clear()
        spy.target = bubble
        spy.signalName = "toggleReaction"
        mouseClick(chips[1])
        mouseClick(chips[0])
        compare(spy.count, 2)
        compare(spy.signalArguments[0][0], "😂")
        compare(spy.signalArguments[1][0], "👍")
    }

    function test_pinAndThreadLine_data() {
        return [
            { tag: "neither", pinned: false, count: 0, line: null },
            { tag: "pinned, one reply", pinned: true, count: 1, line: "1 Antwort" },
            { tag: "two replies", pinned: false, count: 2, line: "2 Antworten" },
            { tag: "three replies", pinned: false, count: 3, line: "3 Antworten" },
        ]
    }
    function test_pinAndThreadLine(data) {
        const bubble = make({ isPinned: data.pinned, threadCount: data.count })
        compare(shown(bubble, "pinMark"), data.pinned)
        compare(shown(bubble, "threadLine"), data.line !== null)
        if (data.line === null) return
        compare(child(bubble, "threadLabel").text, data.line)
        spy.clear()
        spy.target = bubble
        spy.signalName = "openThread"
        mouseClick(child(bubble, "threadLine"))
        compare(spy.count, 1)
    }

    function test_attachmentsShowNameAndKind_data() {
        const wave = [1, 2, 3]
        return [
            { tag: "pdf by its original name", att: { filename: "x1.pdf", originalName: "Angebot.pdf",
              mimeType: "application/pdf", size: 1200 }, name: "Angebot.pdf", kind: "1 kB", opens: true },
            { tag: "file name when the original is empty", att: { filename: "x1.pdf", originalName: "",
              mimeType: "application/pdf", size: 0 }, name: "x1.pdf", kind: "0 Byte", opens: true },
            { tag: "voice", att: { filename: "v.m4a", originalName: "Sprachnachricht.m4a", mimeType: "audio/mp4",
              size: 5, waveform: wave, caption: "nie" }, name: "Sprachnachricht.m4a", kind: "Sprachnachricht",
              opens: false },
            { tag: "audio without waveform is a file", att: { filename: "s.mp3", originalName: "Lied.mp3",
              mimeType: "audio/mpeg", size: 2000000 }, name: "Lied.mp3", kind: "2 MB", opens: true },
            { tag: "video with empty caption", att: { filename: "m.mp4", originalName: "Clip.mp4",
              mimeType: "video/mp4", size: 5, caption: "" }, name: "Clip.mp4", kind: "Video", opens: true },
            { tag: "short MIME type is a file", att: { filename: "q", originalName: "q", mimeType: "a/b",
              size: 1 }, name: "q", kind: "1 Byte", opens: true },
            { tag: "sizes in German under any locale", att: { filename: "n.txt", originalName: "n.txt",
              mimeType: "text/plain", size: 63 }, name: "n.txt", kind: "63 Byte", opens: true },
            { tag: "megabytes with a comma", att: { filename: "b.zip", originalName: "b.zip",
              mimeType: "application/zip", size: 3145728 }, name: "b.zip", kind: "3,1 MB", opens: true },
        ]
    }
    function test_attachmentsShowNameAndKind(data) {
        const attachment = Object.assign({ id: 77 }, data.att)
        const bubble = make({ attachments: [attachment], body: "" })
        compare(child(bubble, "attachmentName").text, data.name)
        compare(child(bubble, "attachmentKind").text, data.kind)
        compare(shown(bubble, "attachmentCaption"), data.caption !== undefined)
        if (data.caption !== undefined) compare(child(bubble, "attachmentCaption").text, data.caption)
        spy.clear()
        spy.target = bubble
        spy.signalName = "openAttachment"
        mouseClick(child(bubble, "attachmentRow"))
        compare(spy.count, data.opens ? 1 : 0)
        if (data.opens) compare(spy.signalArguments[0][0].id, 77)
    }

    // A picture shows itself instead of a row: without a session nothing
    // loads, so the failure placeholder keeps its fixed size; a tap opens it.
    function test_pictureAttachmentShowsItselfAndOpens_data() {
        return [
            { tag: "file itself", att: { fileUrl: "/files/p.jpg" } },
            { tag: "thumbnail first", att: { fileUrl: "/files/p.jpg", thumbUrl: "/files/t.jpg" } },
            { tag: "an empty thumbnail still counts", att: { fileUrl: "/files/p.jpg", thumbUrl: "" } },
        ]
    }
    function test_pictureAttachmentShowsItselfAndOpens(data) {
        const attachment = Object.assign({ id: 78, filename: "p.jpg", originalName: "Strand.jpg",
                                           mimeType: "image/jpeg", size: 5, caption: "Urlaub" }, data.att)
        const bubble = make({ attachments: [attachment], body: "" })
        const picture = child(bubble, "attachmentPicture")
        const expected = data.att.thumbUrl !== undefined ? data.att.thumbUrl : data.att.fileUrl
        compare(picture.path, expected)
        verify(!child(bubble, "attachmentRow").visible)
        compare(picture.width, 180)
        compare(picture.height, 130)
        verify(child(picture, "failureSymbol").visible)
        verify(!child(picture, "spinner").visible)
        compare(child(bubble, "attachmentCaption").text, "Urlaub")
        spy.clear()
        spy.target = bubble
        spy.signalName = "openAttachment"
        mouseClick(picture)
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0].id, 78)
    }

    function test_farSideKeepsItsSpace_data() {
        return [
            { tag: "width unknown", available: 0, space: 60 },
            { tag: "narrow", available: 100, space: 52 },
            { tag: "wide", available: 400, space: 100 },
        ]
    }
    function test_farSideKeepsItsSpace(data) {
        const sentence = "Ein sehr langer Text, der mehrere Zeilen braucht, weil er viel zu breit ist für eine Zeile. "
        const bubble = make({ body: sentence + sentence }, { verfuegbareBreite: data.available })
        compare(bubble.farSideSpace, data.space)
        const column = child(bubble, "messageColumn")
        verify(column.width <= bubble.width - data.space - 6, column.width)
        verify(column.width > bubble.width - data.space - 40, column.width)
        verify(child(bubble, "bodyText").lineCount > 1)
    }

    // The body is laid out at the widest width a body may take and shows as
    // wide as its text: the text sits inside its bubble on either side and in
    // either direction, whether it fits one line or wraps.
    function test_bodySitsInsideItsBubble_data() {
        const sentence = "Ein sehr langer Text, der mehrere Zeilen braucht, weil er viel zu breit ist. "
        return [
            { tag: "someone else's", own: false, body: "Hallo zusammen, wie geht es euch?", wraps: false },
            { tag: "own", own: true, body: "Hallo zusammen, wie geht es euch?", wraps: false },
            { tag: "right-to-left", own: false, body: "שלום לכולם, מה שלומכם?", wraps: false },
            { tag: "own right-to-left", own: true, body: "שלום לכולם, מה שלומכם?", wraps: false },
            { tag: "own, wrapped", own: true, body: sentence + sentence + sentence, wraps: true },
        ]
    }
    function test_bodySitsInsideItsBubble(data) {
        const bubble = make({ body: data.body, isOwn: data.own, userId: data.own ? 7 : 3 })
        const body = child(bubble, "bodyText")
        const frame = child(bubble, "bubble")
        compare(body.lineCount > 1, data.wraps)
        compare(body.shownWidth, data.wraps ? body.width : body.implicitWidth)
        compare(frame.width, body.shownWidth + 20)
        compare(body.mapToItem(frame, body.shownX, 0).x, 10)
        compare(frame.mapToItem(bubble, 0, 0).x, data.own ? bubble.width - frame.width : 0)
    }

    // The body is plain text until the pointer comes onto it; then part of it
    // can be selected by dragging or double-clicking and copied with Ctrl+C,
    // and the selectable copy goes again once the pointer, the selection and
    // the focus have left it.
    function test_bodySelectsAndCopies_data() {
        return [
            { tag: "someone else's", own: false },
            { tag: "own", own: true },
        ]
    }
    function test_bodySelectsAndCopies(data) {
        const bubble = make({ body: "Hallo schöne Welt", isOwn: data.own, userId: data.own ? 7 : 3 })
        const body = child(bubble, "bodyText")
        compare(findChild(bubble, "selectableBody"), null)
        mouseMove(body, 3, body.height / 2)
        const edit = child(bubble, "selectableBody")
        compare(edit.text, body.text)
        compare(edit.width, body.shownWidth)

        const y = edit.height / 2
        mousePress(edit, 1, y)
        mouseMove(edit, edit.width / 2, y)
        mouseMove(edit, edit.width - 1, y)
        mouseRelease(edit, edit.width - 1, y)
        compare(edit.selectedText, "Hallo schöne Welt")
        keyClick(Qt.Key_C, Qt.ControlModifier)
        compare(Clipboard.text(), "Hallo schöne Welt")

        mouseDoubleClickSequence(edit, 3, y)
        compare(edit.selectedText, "Hallo")
        keyClick(Qt.Key_C, Qt.ControlModifier)
        compare(Clipboard.text(), "Hallo")

        // The pointer leaves: the selection keeps the copy until it is gone.
        mouseMove(testCase, testCase.width - 2, testCase.height - 2)
        verify(findChild(bubble, "selectableBody") !== null)
        edit.deselect()
        testCase.forceActiveFocus()
        tryVerify(() => findChild(bubble, "selectableBody") === null)
        verify(body.visible)
    }

    // The timeline hands a bubble the next message when it reuses it: nothing
    // of the previous one may stay.
    function test_reusedForAnotherMessageShowsOnlyThatMessage() {
        const rich = message({ isPinned: true, threadCount: 2, editedAt: "2024-05-07 09:06:00",
                               reactions: [{ emoji: "👍", userIds: [7] }, { emoji: "😂", userIds: [3] }],
                               attachments: [{ id: 5, filename: "a.pdf", originalName: "Angebot.pdf",
                                               mimeType: "application/pdf", size: 10 }] })
        const plain = message({ id: 43, body: "Nur Text" })
        const bubble = make({})
        for (const step of [rich, plain, rich]) {
            bubble.message = step
            const isRich = step === rich
            compare(shown(bubble, "pinMark"), isRich)
            compare(shown(bubble, "threadLine"), isRich)
            compare(shown(bubble, "attachment"), isRich)
            compare(child(bubble, "footerText").text, isRich ? "bearbeitet 11:05" : "11:05")
            let chips = 0
            const row = child(bubble, "reactions")
            for (let i = 0; i < row.children.length; ++i)
                if (row.children[i].objectName === "reaction" && row.children[i].visible) ++chips
            compare(chips, isRich ? 2 : 0)
            compare(row.visible, isRich)
            // Once laid out, sized by this message alone, as a bubble made for it.
            const fresh = make(step)
            waitForRendering(fresh)
            compare(child(bubble, "bubble").width, child(fresh, "bubble").width)
            compare(child(bubble, "messageColumn").width, child(fresh, "messageColumn").width)
            compare(bubble.implicitHeight, fresh.implicitHeight)
        }
    }

    function shownNamed(item, name) {
        let found = []
        for (let i = 0; i < item.children.length; ++i) {
            const part = item.children[i]
            if (!part.visible) continue
            if (part.objectName === name) found.push(part)
            found = found.concat(shownNamed(part, name))
        }
        return found
    }

    // A reused row keeps its attachment rows (a chat scrolling through voice
    // messages would make each again) and shows only the next message's.
    function test_reusedAttachmentRowsFollowTheNextMessage() {
        const voice = (id, duration) => message({ id: id, body: "", attachments: [
            { id: id, filename: "v.m4a", originalName: "", mimeType: "audio/mp4", size: 5,
              duration: duration, waveform: [10, 200, 90] }] })
        const files = message({ id: 50, body: "", attachments: [
            { id: 51, filename: "a.pdf", originalName: "Angebot.pdf", mimeType: "application/pdf", size: 10 },
            { id: 52, filename: "b.zip", originalName: "Daten.zip", mimeType: "application/zip", size: 10 }] })
        const bubble = make({})
        bubble.message = voice(60, 14)
        const face = child(bubble, "voiceBubble")
        compare(face.timeText, "0:14")
        compare(face.barCount, 3)
        bubble.message = voice(61, 75)
        compare(shownNamed(bubble, "voiceBubble"), [face])
        compare(face.timeText, "1:15")
        bubble.message = files
        compare(shownNamed(bubble, "attachmentName").map(name => name.text), ["Angebot.pdf", "Daten.zip"])
        compare(shownNamed(bubble, "voiceBubble").length, 0)
        bubble.message = voice(62, 3)
        compare(shownNamed(bubble, "attachmentName").length, 0)
        const faces = shownNamed(bubble, "voiceBubble")
        compare(faces.length, 1)
        compare(faces[0].timeText, "0:03")
    }

    // Reaction chips likewise: a reused row keeps them while the number of
    // reactions stays, and shows the next message's, whose they are and how many.
    function test_reusedReactionChipsFollowTheNextMessage() {
        const bubble = make({})
        bubble.message = message({ id: 70, reactions: [{ emoji: "👍", userIds: [3, 7] },
                                                      { emoji: "😂", userIds: [3] }] })
        const chips = shownNamed(bubble, "reaction")
        compare(chips.length, 2)
        bubble.message = message({ id: 71, reactions: [{ emoji: "🎉", userIds: [3] },
                                                      { emoji: "👍", userIds: [3, 7, 9] }] })
        compare(shownNamed(bubble, "reaction"), chips)
        compare(chips.map(chip => chip.modelData.emoji), ["🎉", "👍"])
        compare(chips.map(chip => findChild(chip, "reactionCount").text), ["1", "3"])
        compare(chips.map(chip => chip.mine), [false, true])
        bubble.message = message({ id: 72, reactions: [{ emoji: "😮", userIds: [7] }] })
        const one = shownNamed(bubble, "reaction")
        compare(one.length, 1)
        compare(one[0].modelData.emoji, "😮")
        verify(one[0].mine)
    }
}
