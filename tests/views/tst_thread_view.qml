import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Kit
import Tavrin.Views
import Tavrin.Test

// The thread sheet over the stand-in server, signed in as Anna: the root, the
// divider and the replies, the menu of each message, copying, deleting,
// replying through the composer (Return sends, Shift+Return breaks the line),
// the error line, the field's growth, cloud cards and "Fertig".
TestCase {
    id: testCase
    name: "ThreadView"
    when: windowShown
    visible: true
    width: 560
    height: 640

    Component {
        id: sheetComponent
        ThreadView {}
    }
    Component {
        id: paneComponent
        ChatView {
            width: testCase.width
            height: testCase.height
        }
    }
    Component {
        id: chatComponent
        ChatModel {}
    }

    property var session

    function init() {
        session = ChatFixture.open()
    }

    function openSheet(root, cardPreviews) {
        const sheet = createTemporaryObject(sheetComponent, testCase, {
            rootRecord: ChatFixture.messageRecord(root),
            session: session,
            cardPreviews: cardPreviews || null
        })
        verify(sheet)
        tryCompare(sheet, "opened", true)
        tryCompare(sheet.model, "isLoading", false)
        return sheet
    }

    function entryTexts(menu) {
        const shown = []
        for (let i = 0; i < menu.count; ++i) {
            const sub = menu.menuAt(i)
            shown.push(sub ? sub.title : menu.itemAt(i).text)
        }
        return shown
    }
    function entry(menu, action) {
        for (let i = 0; i < menu.count; ++i)
            if (menu.itemAt(i) && menu.itemAt(i).objectName === action) return menu.itemAt(i)
        return null
    }
    function openMenu(sheet, message) {
        const menu = findChild(sheet, "threadMenu")
        if (menu.visible) {
            menu.close()
            tryCompare(menu, "visible", false)
        }
        sheet.menuFor(message)
        return menu
    }

    function test_rootRepliesAndTheirMenus() {
        const root = ChatFixture.add("group", "ben", "Wer kommt mit?", 600)
        const own = ChatFixture.add("group", "anna", "Ich!", 500, { threadOf: root })
        const other = ChatFixture.add("group", "clara", "Ich auch", 400, { threadOf: root })
        const gone = ChatFixture.add("group", "anna", "weg", 300, { threadOf: root, deleted: true })
        const sheet = openSheet(root)
        const replies = sheet.model.replies
        compare(replies.count, 3)
        verify(findChild(sheet.contentItem, "bubble_" + root))
        tryVerify(() => findChild(sheet.contentItem, "bubble_" + own))
        verify(!findChild(sheet, "threadSpinner").visible)
        verify(!findChild(sheet, "threadError").visible)

        const cases = [
            { message: sheet.model.root, entries: ["Reaktion", "Kopieren"] },
            { message: replies.get(replies.indexOfId(own)), entries: ["Reaktion", "Kopieren", "Löschen"] },
            { message: replies.get(replies.indexOfId(other)), entries: ["Reaktion", "Kopieren"] },
        ]
        for (const c of cases) {
            const menu = openMenu(sheet, c.message)
            tryCompare(menu, "opened", true)
            compare(entryTexts(menu), c.entries, "menu of " + c.message.id)
            compare(menu.menuAt(0).count, 6)  // the quick reactions only
        }
        const noMenu = openMenu(sheet, replies.get(replies.indexOfId(gone)))
        verify(!noMenu.visible)

        // Copying puts the text alone on the clipboard.
        let menu = openMenu(sheet, replies.get(replies.indexOfId(other)))
        entry(menu, "copy").triggered()
        compare(Clipboard.text(), "Ich auch")

        // A quick reaction on a reply shows at once.
        menu = openMenu(sheet, replies.get(replies.indexOfId(other)))
        menu.menuAt(0).itemAt(1).triggered()
        verify(replies.get(replies.indexOfId(other)).reactions.some(r => r.emoji === "❤️"))

        // Deleting the own reply leaves it in its place, empty.
        menu = openMenu(sheet, replies.get(replies.indexOfId(own)))
        entry(menu, "delete").triggered()
        tryVerify(() => replies.get(replies.indexOfId(own)).isDeleted)
        compare(replies.get(replies.indexOfId(own)).body, "")
        compare(replies.indexOfId(own), 0)
    }

    function test_aThreadWithoutRepliesShowsTheRootAlone() {
        const root = ChatFixture.add("group", "anna", "Noch niemand?", 600)
        const sheet = openSheet(root)
        compare(sheet.model.replies.count, 0)
        verify(findChild(sheet.contentItem, "bubble_" + root))
        // Own root: it may be deleted from the sheet too.
        const menu = openMenu(sheet, sheet.model.root)
        compare(entryTexts(menu), ["Reaktion", "Kopieren", "Löschen"])
    }

    function test_replyingThroughTheComposer() {
        const root = ChatFixture.add("group", "ben", "Wer kommt mit?", 600)
        const sheet = openSheet(root)
        const field = findChild(sheet, "draftField")
        const send = findChild(sheet, "sendButton")
        compare(field.placeholderText, "Im Thread antworten…")

        // Blanks only: the button is off and Return sends nothing.
        field.forceActiveFocus()
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Space)
        verify(!send.enabled)
        keyClick(Qt.Key_Return)
        compare(sheet.model.draft, "  ")
        field.text = ""

        // Shift+Return breaks the line, Return sends.
        keyClick(Qt.Key_J)
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_Return, Qt.ShiftModifier)
        keyClick(Qt.Key_O)
        compare(sheet.model.draft, "ja\no")
        verify(send.enabled)
        mouseClick(findChild(sheet, "alsoToChannel"))
        verify(sheet.model.alsoToChannel)
        field.forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(field.text, "")
        tryCompare(sheet.model.replies, "count", 1)
        compare(sheet.model.replies.get(0).body, "ja\no")
        verify(findChild(sheet, "alsoToChannel").checked)
    }

    function test_theFieldGrowsToSixLinesAndTheErrorLineShows() {
        const root = ChatFixture.add("group", "ben", "Wer kommt mit?", 600)
        const sheet = openSheet(root)
        const field = findChild(sheet, "draftField")
        const frame = findChild(sheet, "draftFrame")
        const oneLine = frame.height
        field.text = "1\n2\n3\n4\n5\n6"
        tryVerify(() => frame.height > oneLine * 3)
        const sixLines = frame.height
        field.text = "1\n2\n3\n4\n5\n6\n7\n8"
        wait(50)
        compare(frame.height, sixLines)

        // A failure shows in the error line, which the user may close.
        sheet.model.deleteMessage(root)  // Ben's root: the server refuses
        tryVerify(() => findChild(sheet, "threadError").visible)
        verify(findChild(sheet, "errorText").text.length > 0)
        mouseClick(findChild(sheet, "errorDismiss"))
        verify(!findChild(sheet, "threadError").visible)
    }

    // The root and the replies show their cloud cards; the chat's model loads
    // a card's thumbnail, which then stands in for the symbol.
    function test_cloudCardsAndTheirPreviews() {
        ChatFixture.seedCloud()
        const folder = ChatFixture.cloudItemId("Fotos Urlaub")
        const photo = ChatFixture.cloudItemId("Strand am Morgen.jpg")
        const root = ChatFixture.addCloudCard("group", "ben", folder, "", 600)
        const reply = ChatFixture.addCloudCard("group", "anna", photo, "2026-12-31 23:59:00", 500, root)
        const chat = createTemporaryObject(chatComponent, testCase, {
            session: session, conversation: ChatFixture.conversation("group", 0)
        })
        const sheet = openSheet(root, chat)
        const rootCard = findChild(findChild(sheet.contentItem, "bubble_" + root), "cloudCard")
        verify(rootCard)
        compare(findChild(rootCard, "cardKind").text, "Ordner in der File-Cloud")
        verify(!findChild(rootCard, "vorschauLaden").visible)  // a folder has no thumbnail

        tryVerify(() => findChild(sheet.contentItem, "bubble_" + reply))
        const card = findChild(findChild(sheet.contentItem, "bubble_" + reply), "cloudCard")
        compare(findChild(card, "cardName").text, "Strand am Morgen.jpg")
        compare(findChild(card, "cardAblauf").text, "Freigabe läuft ab: 2026-12-31 23:59:00")
        verify(card.aufEigenerBlase)
        const load = findChild(card, "vorschauLaden")
        verify(load.visible)
        verify(!findChild(card, "cardPicture").hasPicture)
        mouseClick(load)
        tryVerify(() => findChild(card, "cardPicture").hasPicture)
        verify(!load.visible)
        verify(!findChild(card, "cardSymbol").visible)

        // Without a keeper of thumbnails the card offers no preview.
        const bare = openSheet(root)
        tryVerify(() => findChild(bare.contentItem, "bubble_" + reply))
        const bareCard = findChild(findChild(bare.contentItem, "bubble_" + reply), "cloudCard")
        verify(!findChild(bareCard, "vorschauLaden").visible)
    }

    // Opened from the chat, the sheet lays its root out before its width is
    // known: the card's name then still takes one line, not the room of two.
    function test_aCardOnTheRootOpenedFromTheChat() {
        ChatFixture.seedCloud()
        const root = ChatFixture.addCloudCard("group", "anna",
                                              ChatFixture.cloudItemId("Strand am Morgen.jpg"), "", 600)
        ChatFixture.add("group", "ben", "Schön!", 500, { threadOf: root })
        const pane = createTemporaryObject(paneComponent, testCase, {
            session: session,
            conversation: ChatFixture.conversation("group", 0),
            currentUserId: ChatFixture.userId("anna")
        })
        tryCompare(pane.model, "isLoading", false)
        const sheets = findChild(pane, "chatSheets")
        sheets.openThread(root)
        tryCompare(sheets.threadSheet, "opened", true)
        tryCompare(sheets.threadSheet.model.replies, "count", 1)
        const card = findChild(findChild(sheets.threadSheet.contentItem, "bubble_" + root), "cloudCard")
        const name = findChild(card, "cardName")
        waitForRendering(card)
        compare(name.lineCount, 1)
        compare(name.height, name.contentHeight)
        sheets.threadSheet.close()
    }

    // A picture in a thread loads through the session as in the chat, and a
    // click opens it in the chat's viewer.
    function test_aPictureInAThreadShowsAndOpens() {
        const root = ChatFixture.add("group", "ben", "Schaut mal", 600)
        const reply = ChatFixture.addAttachment("group", "clara", "Gipfel.png", "image/png",
                                                "thread1.png", true, true, root)
        const pane = createTemporaryObject(paneComponent, testCase, {
            session: session,
            conversation: ChatFixture.conversation("group", 0),
            currentUserId: ChatFixture.userId("anna")
        })
        tryCompare(pane.model, "isLoading", false)
        const sheets = findChild(pane, "chatSheets")
        sheets.openThread(root)
        tryCompare(sheets.threadSheet, "opened", true)
        tryCompare(sheets.threadSheet.model.replies, "count", 1)
        const bubble = findChild(sheets.threadSheet.contentItem, "bubble_" + reply)
        verify(bubble)
        const shown = findChild(bubble, "attachmentPicture")
        tryCompare(shown, "status", ServerPicture.Ready)
        mouseClick(shown)
        tryVerify(() => pane.zeigtBild)
        tryCompare(findChild(pane, "imageViewer"), "status", LocalPicture.Ready)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !pane.zeigtBild)
        verify(sheets.threadSheet.opened)
        sheets.threadSheet.close()
    }

    function test_fertigClosesTheSheet() {
        const root = ChatFixture.add("group", "ben", "Wer kommt mit?", 600)
        const sheet = openSheet(root)
        mouseClick(findChild(sheet, "threadDone"))
        tryCompare(sheet, "visible", false)
    }
}
