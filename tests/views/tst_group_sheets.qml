import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Kit
import Tavrin.Views
import Tavrin.Test

// The sheets that create, find and manage conversations, as the user drives
// them: the group sheet's controls for an admin and for a member, a refused
// leave that keeps the sheet open, the add sheet without members, a search hit
// that opens its conversation, a new direct chat handed to the opener, the
// activity feed and turning channels on. Pictures of each go to
// TAVRIN_SHEET_SCREENSHOTS when it is set.
TestCase {
    id: testCase
    name: "GroupSheets"
    when: windowShown
    visible: true
    width: 560
    height: 640

    Component {
        id: groupComponent
        GroupInfoView {}
    }
    Component {
        id: addComponent
        AddParticipantSheet {}
    }
    Component {
        id: searchComponent
        SearchView {}
    }
    Component {
        id: newChatComponent
        NewChatView {}
    }
    Component {
        id: activityComponent
        ActivityView {}
    }
    Component {
        id: channelsComponent
        ChannelsView {}
    }
    SignalSpy {
        id: openSpy
        signalName: "openRequested"
    }

    function cleanup() {
        ChatFixture.close()
    }

    function snap(sheet, name) {
        const folder = ChatFixture.screenshotFolder()
        if (folder.length === 0)
            return
        wait(50)
        grabImage(testCase).save(folder + "/" + name + ".png")
    }

    function memberRow(sheet, userId) {
        return findChild(sheet.contentItem, "member_" + userId)
    }

    function test_groupSheetAsAdmin() {
        const session = ChatFixture.open()
        const group = ChatFixture.conversation("group")
        let gone = []
        const sheet = createTemporaryObject(groupComponent, testCase, {
            session: session, conversation: group, currentUserId: ChatFixture.userId("anna"),
            goneHandler: id => gone.push(id)
        })
        tryCompare(sheet, "opened", true)
        tryCompare(sheet.model.participants, "count", 3)
        tryCompare(sheet.model, "isLoading", false)
        compare(findChild(sheet.contentItem, "memberHeader").text, "Teilnehmer (3)")

        const own = memberRow(sheet, ChatFixture.userId("anna"))
        compare(findChild(own, "memberName").text, "Anna Berger (du)")
        verify(findChild(own, "roleBadge").visible)
        verify(!findChild(own, "memberMenuButton").visible)
        const ben = memberRow(sheet, ChatFixture.userId("ben"))
        verify(!findChild(ben, "roleBadge").visible)
        verify(findChild(ben, "memberMenuButton").visible)
        verify(findChild(sheet.contentItem, "changePicture").visible)
        verify(findChild(sheet.contentItem, "addMember").visible)
        compare(findChild(sheet.contentItem, "deleteGroup").visible, group.canDeleteGroup)
        snap(sheet, "group_sheet_admin")

        // Ben to moderator through his menu: the list reloads with the badge.
        mouseClick(findChild(ben, "memberMenuButton"))
        const menu = findChild(ben, "memberMenu")
        tryCompare(menu, "opened", true)
        verify(findChild(menu, "makeAdmin").visible)
        findChild(menu, "toModerator").triggered()
        tryVerify(() => {
            const row = memberRow(sheet, ChatFixture.userId("ben"))
            return row !== null && findChild(row, "roleBadge").visible
        })

        // The only admin may not leave: the sheet stays with the server's text.
        mouseClick(findChild(sheet.contentItem, "leaveGroup"))
        const confirm = findChild(sheet, "confirmLeave")
        tryCompare(confirm, "opened", true)
        compare(confirm.title, "Gruppe wirklich verlassen?")
        confirm.confirmed()
        tryCompare(sheet.model, "working", false)
        tryVerify(() => sheet.model.hasErrorMessage)
        verify(findChild(sheet.contentItem, "groupError").visible)
        compare(gone.length, 0)
        verify(sheet.visible)
    }

    function test_groupSheetAsMember() {
        const session = ChatFixture.open()
        const group = ChatFixture.conversation("group")
        group.canManageParticipants = false
        group.canDeleteGroup = false
        group.myRole = "member"
        const sheet = createTemporaryObject(groupComponent, testCase, {
            session: session, conversation: group, currentUserId: ChatFixture.userId("anna")
        })
        tryCompare(sheet.model.participants, "count", 3)
        tryCompare(sheet.model, "isLoading", false)
        for (const name of ["ben", "clara"])
            verify(!findChild(memberRow(sheet, ChatFixture.userId(name)), "memberMenuButton").visible)
        verify(!findChild(sheet.contentItem, "changePicture").visible)
        verify(!findChild(sheet.contentItem, "addMember").visible)
        verify(!findChild(sheet.contentItem, "deleteGroup").visible)
        verify(findChild(sheet.contentItem, "leaveGroup").visible)
        snap(sheet, "group_sheet_member")

    }

    function test_theAddSheetOffersNoMemberAndReportsThePick() {
        const session = ChatFixture.open()
        // Ben is a member; Anna is the signed-in user, never offered.
        const sheet = createTemporaryObject(addComponent, testCase, {
            session: session, excludedIds: [ChatFixture.userId("ben")]
        })
        tryCompare(sheet, "opened", true)
        tryCompare(sheet.model, "isLoading", false)
        compare(sheet.model.filteredUsers.count, 1)
        compare(sheet.model.filteredUsers.get(0).name, "Clara Wolf")
        snap(sheet, "add_participant")
        const search = findChild(sheet.contentItem, "addSearch")
        search.forceActiveFocus()
        keyClick(Qt.Key_X)
        compare(sheet.model.filteredUsers.count, 0)
        keyClick(Qt.Key_Backspace)
        compare(sheet.model.filteredUsers.count, 1)

        const picked = []
        sheet.picked.connect(id => picked.push(id))
        mouseClick(findChild(sheet.contentItem, "addUser_" + ChatFixture.userId("clara")))
        compare(picked, [ChatFixture.userId("clara")])
        tryCompare(sheet, "visible", false)
    }

    function test_searchOpensTheConversationOfAHit() {
        const session = ChatFixture.open()
        ChatFixture.add("group", "ben", "Wanderung am Samstag", 600)
        ChatFixture.add("direct", "ben", "Wanderschuhe nicht vergessen", 300)
        const sheet = createTemporaryObject(searchComponent, testCase, { session: session })
        tryCompare(sheet, "opened", true)
        const field = findChild(sheet.contentItem, "searchField")
        field.forceActiveFocus()
        keyClick(Qt.Key_W)
        verify(findChild(sheet.contentItem, "tooShortHint").visible)
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_N)
        verify(!findChild(sheet.contentItem, "tooShortHint").visible)
        tryCompare(sheet.model.results, "count", 2, 5000)
        tryCompare(sheet.model, "isSearching", false)
        snap(sheet, "search_hits")

        openSpy.target = sheet
        openSpy.clear()
        const hits = findChild(sheet.contentItem, "searchHits")
        const first = sheet.model.results.get(0)
        mouseClick(findChild(hits, "hit_" + first.messageId))
        compare(openSpy.count, 1)
        compare(openSpy.signalArguments[0][0], first.conversationId)
        tryCompare(sheet, "visible", false)
    }

    function test_newDirectChatGoesToTheOpener() {
        const session = ChatFixture.open()
        let created = []
        const sheet = createTemporaryObject(newChatComponent, testCase, {
            session: session, existingDirectPartnerIds: [ChatFixture.userId("ben")],
            createdHandler: c => created.push(c)
        })
        tryCompare(sheet, "opened", true)
        tryCompare(sheet.model, "isLoading", false)
        compare(sheet.model.filteredUsers.count, 1)  // Clara; Ben has a chat already
        const button = findChild(sheet.contentItem, "createChat")
        verify(!button.enabled)
        mouseClick(findChild(sheet.contentItem, "user_" + ChatFixture.userId("clara")))
        verify(button.enabled)
        snap(sheet, "new_chat_direct")

        mouseClick(findChild(sheet.contentItem, "kindGroup"))
        compare(sheet.model.filteredUsers.count, 2)
        verify(findChild(sheet.contentItem, "groupName").visible)
        verify(!button.enabled)
        snap(sheet, "new_chat_group")
        mouseClick(findChild(sheet.contentItem, "kindDirect"))

        mouseClick(button)
        tryCompare(created, "length", 1)
        compare(created[0].kind, "direct")
        compare(created[0].partnerId, ChatFixture.userId("clara"))
        tryCompare(sheet, "visible", false)
    }

    function test_aChatCreatedAfterCancelStillReachesTheOpener() {
        const session = ChatFixture.open()
        let created = []
        let sheet = createTemporaryObject(newChatComponent, testCase, {
            session: session, createdHandler: c => created.push(c)
        })
        tryCompare(sheet.model, "isLoading", false)
        mouseClick(findChild(sheet.contentItem, "user_" + ChatFixture.userId("clara")))
        mouseClick(findChild(sheet.contentItem, "createChat"))
        mouseClick(findChild(sheet.contentItem, "sheetClose"))
        sheet.destroy()
        tryCompare(created, "length", 1)
        compare(created[0].partnerId, ChatFixture.userId("clara"))
    }

    function test_activityFeedOpensAnEntry() {
        const session = ChatFixture.open()
        ChatFixture.addActivity("mention", "ben", "group", "@Anna kommst du mit?", 3600)
        ChatFixture.addActivity("reaction", "clara", "group", "Gipfel erreicht", 600)
        ChatFixture.addActivity("umfrage", "ben", "direct", "", 60)
        const sheet = createTemporaryObject(activityComponent, testCase, { session: session })
        tryCompare(sheet, "opened", true)
        tryCompare(sheet.model.activities, "count", 3)
        tryCompare(sheet.model, "isLoading", false)
        verify(findChild(sheet.contentItem, "markAllRead").enabled)
        snap(sheet, "activity_feed")

        openSpy.target = sheet
        openSpy.clear()
        const entry = sheet.model.activities.get(2)
        mouseClick(findChild(sheet.contentItem, "activity_" + entry.id))
        compare(openSpy.count, 1)
        compare(openSpy.signalArguments[0][0], entry.conversationId)
        tryCompare(sheet, "visible", false)
    }

    function test_channelsAreTurnedOnAndListed() {
        const session = ChatFixture.open()
        const group = ChatFixture.conversation("group")
        const sheet = createTemporaryObject(channelsComponent, testCase, {
            session: session, group: group
        })
        tryCompare(sheet, "opened", true)
        verify(findChild(sheet.contentItem, "channelsOff").visible)
        verify(findChild(sheet.contentItem, "enableChannels").visible)
        mouseClick(findChild(sheet.contentItem, "enableChannels"))
        tryCompare(sheet.model.channels, "count", 1)
        sheet.model.create("Technik")
        tryCompare(sheet.model.channels, "count", 2)
        const name = findChild(sheet.contentItem, "channelName")
        verify(name.visible)
        verify(!findChild(sheet.contentItem, "createChannel").enabled)  // blank name
        // Return on a blank name empties the field and sends nothing.
        name.text = "   "
        verify(!findChild(sheet.contentItem, "createChannel").enabled)
        name.accepted()
        compare(name.text, "")
        wait(100)
        compare(sheet.model.channels.count, 2)
        verify(!sheet.model.working)
        snap(sheet, "channels")

        openSpy.target = sheet
        openSpy.clear()
        const technik = sheet.model.channels.get(1)
        mouseClick(findChild(sheet.contentItem, "channel_" + technik.id))
        compare(openSpy.signalArguments[0][0], technik.id)
        tryCompare(sheet, "visible", false)
    }
}
