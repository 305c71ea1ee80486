import QtQuick
import QtTest
import Tavrin.Kit
import Tavrin.Views
import Tavrin.Test

TestCase {
    id: testCase
    name: "ConversationList"
    when: windowShown
    // The rows are drawn (and their parts visible) only in a shown item.
    visible: true
    width: 340
    height: 620

    Component {
        id: listComponent
        Item {
            id: holder
            property alias model: listModel
            property alias view: listView
            // The owner of the selection, as the main window is.
            property var selectedId
            width: 340
            height: 620
            Rectangle {
                anchors.fill: parent
                color: "white"
            }
            ConversationListModel {
                id: listModel
            }
            ConversationListView {
                id: listView
                anchors.fill: parent
                model: listModel
                selectedId: holder.selectedId
                onSelectionRequested: conversationId => holder.selectedId = conversationId
            }
        }
    }

    function minutesAgo(minutes) {
        return new Date(Date.now() - minutes * 60000).toISOString()
    }

    function makeList() {
        const holder = createTemporaryObject(listComponent, testCase)
        verify(holder)
        return holder
    }

    function rowOf(holder, id) {
        let row = null
        tryVerify(() => (row = findChild(holder.view, "zeile-" + id)) !== null)
        return row
    }

    function part(row, name) {
        const found = findChild(row, name)
        verify(found, name)
        return found
    }

    function test_rowsShowBadgePreviewAndMarks() {
        const holder = makeList()
        const m = holder.model
        ConversationFixture.add(m, {conversationId: 1, kind: "direct", title: "Ben Keller",
            unreadCount: 150, lastMessage: "Bist du da?", lastMessageAt: minutesAgo(3), partnerId: 20})
        ConversationFixture.add(m, {conversationId: 2, kind: "group", title: "Wanderfreunde",
            unreadCount: 3, muted: true, lastMessage: "📷 Bild", lastMessageAt: minutesAgo(30)})
        ConversationFixture.add(m, {conversationId: 3, kind: "direct", title: "Clara Wolf",
            muted: true, pinned: true, lastMessageAt: minutesAgo(60)})
        ConversationFixture.add(m, {conversationId: 4, kind: "direct", title: "Dora", lastMessage: ""})
        compare(m.count, 4)

        const ben = rowOf(holder, 1)
        compare(part(ben, "titel").text, "Ben Keller")
        compare(part(ben, "vorschau").text, "Bist du da?")
        verify(part(ben, "badge").visible)
        compare(part(ben, "badgeText").text, "150")
        verify(!part(ben, "pinMark").visible)
        verify(!part(ben, "muteMark").visible)
        verify(part(ben, "zeit").text.match(/^\d\d:\d\d$/) || part(ben, "zeit").text === "Gestern")

        // Muted with unread: the badge in the secondary colour, the time in the accent.
        const group = rowOf(holder, 2)
        const groupRow = findChild(group, "badge").parent.parent.parent
        verify(part(group, "muteMark").visible)
        compare(part(group, "badgeText").text, "3")
        compare(Qt.colorEqual(part(group, "badge").color, groupRow.secondary), true)
        compare(Qt.colorEqual(part(group, "zeit").color, groupRow.accent), true)
        compare(part(group, "vorschau").text, "📷 Bild")

        const clara = rowOf(holder, 3)
        verify(part(clara, "pinMark").visible)
        verify(part(clara, "muteMark").visible)
        verify(!part(clara, "badge").visible)
        verify(part(clara, "stummPlatz").visible)
        verify(!part(clara, "vorschau").visible)

        const dora = rowOf(holder, 4)
        verify(!part(dora, "vorschau").visible)
        verify(!part(dora, "zeit").visible)
        verify(!part(dora, "stummPlatz").visible)
        compare(part(dora, "initialen").text, "D")

        // Pinned first, then newest first.
        compare(holder.view.list.itemAtIndex(0).conversationId, 3)
        compare(holder.view.list.itemAtIndex(1).conversationId, 1)
    }

    function test_theOnlineDotIsForDirectChatsOnly() {
        const holder = makeList()
        const m = holder.model
        ConversationFixture.add(m, {conversationId: 1, kind: "direct", title: "Ben", partnerId: 20})
        ConversationFixture.add(m, {conversationId: 2, kind: "group", title: "Gruppe", partnerId: 20})
        ConversationFixture.add(m, {conversationId: 3, kind: "direct", title: "Ohne Partner"})
        ConversationFixture.presence(m, 20, true)
        tryVerify(() => part(rowOf(holder, 1), "onlineDot").visible)
        verify(!part(rowOf(holder, 2), "onlineDot").visible)
        verify(!part(rowOf(holder, 3), "onlineDot").visible)
        ConversationFixture.presence(m, 20, false)
        tryVerify(() => !part(rowOf(holder, 1), "onlineDot").visible)
    }

    // A click asks the owner; whatever the owner selects is highlighted,
    // also after a click.
    function test_theOwnerHoldsTheSelection() {
        const holder = makeList()
        const m = holder.model
        ConversationFixture.add(m, {conversationId: 7, title: "Ben"})
        ConversationFixture.add(m, {conversationId: 8, title: "Clara"})
        mouseClick(rowOf(holder, 8))
        compare(holder.selectedId, 8)
        verify(rowOf(holder, 8).highlighted)
        holder.selectedId = 7
        compare(holder.view.selectedId, 7)
        verify(rowOf(holder, 7).highlighted)
        verify(!rowOf(holder, 8).highlighted)
    }

    // A swipe archives nothing; the row's context menu and the button shown
    // while the pointer rests on the row do. Without a signed-in session
    // archiving only lets go of the selection.
    function test_archiveThroughTheMenuOrTheButton() {
        const holder = makeList()
        const m = holder.model
        ConversationFixture.add(m, {conversationId: 7, title: "Ben"})
        ConversationFixture.add(m, {conversationId: 8, title: "Clara"})
        const clara = rowOf(holder, 8)
        mouseClick(clara)
        mouseDrag(clara, clara.width - 20, clara.height / 2, -clara.width + 40, 0)
        wait(50)
        compare(holder.selectedId, 8)

        const menu = findChild(holder.view, "zeilenMenue")
        mouseClick(clara, 30, clara.height / 2, Qt.RightButton)
        tryCompare(menu, "opened", true)
        compare(menu.count, 1)
        compare(menu.itemAt(0).text, "Archivieren")
        mouseClick(menu.itemAt(0))
        compare(holder.selectedId, undefined)
        tryCompare(menu, "visible", false)

        const ben = rowOf(holder, 7)
        mouseClick(ben)
        const button = findChild(ben, "archivierenKnopf")
        mouseMove(clara, 30, clara.height / 2)
        verify(!button.visible)
        mouseMove(ben, 30, ben.height / 2)
        tryVerify(() => button.visible)
        // The button takes the corner: time and badge step aside.
        compare(findChild(ben, "zeit").parent.opacity, 0)
        mouseClick(button)
        compare(holder.selectedId, undefined)
        compare(m.count, 2)
    }

    // A press that arrives with the pointer, at any point of the row, opens
    // the chat: the archive button never appears under it as it lands.
    function test_aPressAsThePointerArrivesOpensTheChat_data() {
        return [{tag: "left", x: 30}, {tag: "middle", x: 0.5}, {tag: "right end", x: -20}]
    }
    function test_aPressAsThePointerArrivesOpensTheChat(data) {
        const holder = makeList()
        const m = holder.model
        ConversationFixture.add(m, {conversationId: 7, title: "Ben"})
        ConversationFixture.add(m, {conversationId: 8, title: "Clara"})
        const ben = rowOf(holder, 7)
        const clara = rowOf(holder, 8)
        const x = data.x < 0 ? ben.width + data.x : data.x < 1 ? ben.width * data.x : data.x
        mouseMove(clara, 30, clara.height / 2)
        mouseMove(ben, x, ben.height / 2)
        mouseClick(ben, x, ben.height / 2)
        compare(holder.selectedId, 7)
        compare(m.count, 2)
        verify(!findChild(ben, "archivierenKnopf").visible)
    }

    function test_placeholderOnlyWhileEmpty() {
        const holder = makeList()
        verify(findChild(holder.view, "platzhalter").visible)
        verify(findChild(holder.view, "leer").visible)
        verify(!findChild(holder.view, "fehler").visible)
        verify(!findChild(holder.view, "laedt").visible)
        ConversationFixture.add(holder.model, {conversationId: 1, title: "Ben"})
        verify(!findChild(holder.view, "platzhalter").visible)
        holder.model.remove(1)
        verify(findChild(holder.view, "leer").visible)
    }

    // A picture of the list with demo-like rows, when asked for one.
    function test_screenshot() {
        const path = ConversationFixture.screenshotPath()
        if (path.length === 0)
            skip("no screenshot asked for")
        const holder = makeList()
        const m = holder.model
        const rows = [
            {conversationId: 1, kind: "group", title: "Projekt Sonnenhof", unreadCount: 4,
             lastMessage: "Clara: Die Pläne sind hochgeladen", lastMessageAt: minutesAgo(4), pinned: true},
            {conversationId: 2, kind: "direct", title: "Ben Keller", unreadCount: 2, partnerId: 20,
             lastMessage: "🎤 Sprachnachricht", lastMessageAt: minutesAgo(12)},
            {conversationId: 3, kind: "direct", title: "Clara Wolf", partnerId: 21,
             lastMessage: "Bis morgen!", lastMessageAt: minutesAgo(95)},
            {conversationId: 4, kind: "group", title: "Wanderfreunde", unreadCount: 12, muted: true,
             lastMessage: "📷 Bild", lastMessageAt: minutesAgo(60 * 26)},
            {conversationId: 5, kind: "direct", title: "Dora Lang", partnerId: 22,
             lastMessage: "📎 Angebot_2024.pdf", lastMessageAt: minutesAgo(60 * 24 * 3)},
            {conversationId: 6, kind: "group", title: "Familie", muted: true,
             lastMessage: "🎬 Video", lastMessageAt: minutesAgo(60 * 24 * 12)},
            {conversationId: 7, kind: "direct", title: "Emil Roth", partnerId: 23,
             lastMessage: "Danke dir 🙂", lastMessageAt: minutesAgo(60 * 24 * 40)}
        ]
        for (const row of rows)
            ConversationFixture.add(m, row)
        ConversationFixture.presence(m, 20, true)
        ConversationFixture.presence(m, 22, true)
        holder.selectedId = 3
        tryVerify(() => rowOf(holder, 7) !== null)
        wait(50)
        grabImage(holder).save(path)
    }
}
