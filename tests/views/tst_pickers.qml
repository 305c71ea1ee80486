import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Kit
import Tavrin.Views
import Tavrin.Test

// The emoji and forward sheets, alone and as the chat pane opens them: the
// groups in order, one pick then closing, "Fertig" without a pick; the forward
// list, the confirmation and its closing; the menu's "Im Thread antworten",
// "Weiterleiten" and "Mehr …" and the composer's emoji button.
TestCase {
    id: testCase
    name: "Pickers"
    when: windowShown
    visible: true
    width: 560
    height: 640

    Component {
        id: emojiComponent
        EmojiPicker {}
    }
    Component {
        id: forwardComponent
        ForwardPicker {}
    }
    Component {
        id: paneComponent
        ChatView {
            width: testCase.width
            height: testCase.height
        }
    }
    SignalSpy {
        id: pickedSpy
        signalName: "picked"
    }

    function test_emojiGroupsOnePickThenClose() {
        const picker = createTemporaryObject(emojiComponent, testCase)
        tryCompare(picker, "opened", true)
        compare(picker.width, 340)
        compare(picker.height, 420)
        const names = ["Häufig", "Gesichter", "Gesten", "Sachen", "Sonstiges"]
        const counts = [10, 30, 16, 20, 16]
        for (let i = 0; i < names.length; ++i)
            verify(findChild(picker.contentItem, "group_" + names[i]), names[i])
        compare(EmojiCatalog.groups.map(g => g.name), names)
        compare(EmojiCatalog.groups.map(g => g.emoji.length), counts)

        pickedSpy.target = picker
        pickedSpy.clear()
        const heart = findChild(picker.contentItem, "emoji_\u2764\uFE0F")
        verify(heart)
        compare(heart.width, 38)
        mouseClick(heart)
        compare(pickedSpy.count, 1)
        compare(pickedSpy.signalArguments[0][0], "\u2764\uFE0F")
        tryCompare(picker, "visible", false)

        const again = createTemporaryObject(emojiComponent, testCase)
        tryCompare(again, "opened", true)
        pickedSpy.target = again
        pickedSpy.clear()
        mouseClick(findChild(again.contentItem, "emojiDone"))
        tryCompare(again, "visible", false)
        compare(pickedSpy.count, 0)
    }

    function test_forwardingConfirmsAndCloses() {
        const session = ChatFixture.open()
        const message = ChatFixture.add("direct", "ben", "Schau mal", 60)
        const picker = createTemporaryObject(forwardComponent, testCase,
                                             { session: session, messageId: message })
        tryCompare(picker, "opened", true)
        compare(picker.width, 360)
        compare(picker.height, 420)
        tryCompare(picker.model, "isLoading", false)
        const group = ChatFixture.conversation("group")
        const row = findChild(picker.contentItem, "target_" + group.id)
        verify(row)
        compare(row.text, group.title)
        mouseClick(row)
        tryCompare(picker.model, "done", true)
        verify(findChild(picker.contentItem, "forwardDone").visible)
        tryCompare(picker, "visible", false, 3000)
    }

    function test_theChatPaneOpensItsSheets() {
        const session = ChatFixture.open()
        const others = ChatFixture.add("group", "ben", "Von Ben", 300)
        const pane = createTemporaryObject(paneComponent, testCase, {
            session: session,
            conversation: ChatFixture.conversation("group", 0),
            currentUserId: ChatFixture.userId("anna")
        })
        tryCompare(pane.model, "isLoading", false)
        const rows = pane.model.messages
        const menu = findChild(pane, "messageMenu")
        const sheets = findChild(pane, "chatSheets")
        const chooseOn = (action) => {
            pane.menuFor(rows.get(rows.indexOfId(others)))
            tryCompare(menu, "opened", true)
            for (let i = 0; i < menu.count; ++i)
                if (menu.itemAt(i).objectName === action) menu.itemAt(i).triggered()
            menu.close()
            tryCompare(menu, "visible", false)
        }

        chooseOn("replyInThread")
        tryVerify(() => sheets.threadRoot !== undefined)
        const thread = sheets.threadSheet
        verify(thread)
        tryCompare(thread, "opened", true)
        compare(thread.model.root.body, "Von Ben")
        thread.close()
        tryVerify(() => sheets.threadRoot === undefined)

        chooseOn("forward")
        const forward = sheets.forwardSheet
        verify(forward)
        compare(forward.messageId, others)
        forward.close()
        tryVerify(() => sheets.forwardSource === undefined)

        // "Mehr …" reacts with the picked emoji.
        pane.menuFor(rows.get(rows.indexOfId(others)))
        tryCompare(menu, "opened", true)
        menu.menuAt(0).itemAt(7).triggered()
        menu.close()
        let picker = sheets.emojiSheet
        tryCompare(picker, "opened", true)
        waitForRendering(picker.contentItem)  // the grid lays its cells out on the next frame
        mouseClick(findChild(picker.contentItem, "emoji_🎉"))
        tryVerify(() => rows.get(rows.indexOfId(others)).reactions.some(r => r.emoji === "🎉"))
        tryVerify(() => sheets.emojiZiel === undefined)

        // The composer's emoji button types into the draft.
        pane.model.draft = "Super "
        const button = findChild(pane, "emojiButton")
        verify(button.visible)
        mouseClick(button)
        tryVerify(() => sheets.emojiSheet !== null)
        picker = sheets.emojiSheet
        tryCompare(picker, "opened", true)
        waitForRendering(picker.contentItem)  // the grid lays its cells out on the next frame
        mouseClick(findChild(picker.contentItem, "emoji_👍"))
        compare(pane.model.draft, "Super 👍")
        tryVerify(() => !sheets.zeigeEmojiFuerEingabe)
    }
}
