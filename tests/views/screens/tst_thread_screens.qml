import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Kit
import Tavrin.Views
import Tavrin.Test

// Not a test: renders the chat pane's sheets over the stand-in server
// offscreen into PNG files in the working directory, to be looked at: the
// thread sheet (also with cloud cards), the message menu with its reactions,
// the forward picker and the emoji picker.
//   QT_QPA_PLATFORM=offscreen dbus-run-session -- build/dev/tests/views_test \
//     -input tests/views/screens/tst_thread_screens.qml
TestCase {
    id: testCase
    name: "ThreadScreens"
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
        const root = ChatFixture.add("group", "ben", "Wer kommt am Samstag mit auf den Feldberg?", 7200,
                                     { reactions: [{ emoji: "👍", users: ["clara"] }] })
        ChatFixture.add("group", "clara", "Ich bin dabei 🙌", 7000, { threadOf: root })
        ChatFixture.add("group", "anna", "Ich auch, ich bringe Proviant mit.", 6800,
                        { threadOf: root, reactions: [{ emoji: "❤️", users: ["ben", "clara"] }] })
        ChatFixture.add("group", "ben", "Start wäre um 9 Uhr am Bahnhof.", 6000, { threadOf: root })
        ChatFixture.add("group", "clara", "Hat sich erledigt", 5000, { threadOf: root, deleted: true })
        ChatFixture.seedCloud()
        const photo = ChatFixture.cloudItemId("Strand am Morgen.jpg")
        ChatFixture.addCloudCard("group", "clara", photo, "2026-12-31 23:59:00", 4800, root)
        ChatFixture.addCloudCard("group", "anna", ChatFixture.cloudItemId("Fotos Urlaub"), "", 4600, root)
        ChatFixture.add("group", "clara", "Soll ich Tickets kaufen?", 3000)
        const pane = createTemporaryObject(paneComponent, testCase, {
            session: session,
            conversation: ChatFixture.conversation("group", 0),
            currentUserId: ChatFixture.userId("anna")
        })
        tryCompare(pane.model, "isLoading", false)
        tryCompare(pane, "richtetAus", false)
        const sheets = findChild(pane, "chatSheets")
        const rows = pane.model.messages

        // The message menu with its reactions open.
        const menu = findChild(pane, "messageMenu")
        const bubble = findChild(pane, "bubble_" + root)
        pane.menuFor(rows.get(rows.indexOfId(root)))
        tryCompare(menu, "opened", true)
        menu.x = 60
        menu.y = bubble.mapToItem(null, 0, 0).y
        save("message_menu.png")
        menu.close()
        tryCompare(menu, "visible", false)

        // The thread sheet with a draft and the error line.
        sheets.threadRoot = pane.model.messageRecord(root)
        const thread = sheets.threadSheet
        tryCompare(thread, "opened", true)
        tryCompare(thread.model.replies, "count", 6)
        thread.model.draft = "Ich nehme die Thermoskanne mit"
        save("thread_view.png")
        // The cards at the end, the photo's with its preview loaded.
        pane.model.ladeKartenVorschau(photo)
        tryVerify(() => pane.model.kartenVorschau(photo) !== undefined)
        const replyList = findChild(thread.contentItem, "replyList")
        replyList.positionViewAtEnd()
        save("thread_view_cards.png")
        thread.model.deleteMessage(root)  // Ben's: refused
        tryCompare(thread.model, "hasErrorMessage", true)
        save("thread_view_error.png")
        thread.close()
        tryVerify(() => sheets.threadRoot === undefined)

        // The forward picker with its list, then its confirmation.
        sheets.forwardSource = rows.get(rows.indexOfId(root))
        const forward = sheets.forwardSheet
        tryCompare(forward.model, "isLoading", false)
        save("forward_picker.png")
        forward.close()
        tryVerify(() => sheets.forwardSource === undefined)

        // The emoji picker.
        sheets.pickEmojiForDraft()
        const emoji = sheets.emojiSheet
        tryCompare(emoji, "opened", true)
        save("emoji_picker.png")
        const scroller = findChild(emoji, "emojiScroller")
        scroller.contentItem.contentY = scroller.contentItem.contentHeight - scroller.height
        save("emoji_picker_end.png")
        emoji.close()
    }
}
