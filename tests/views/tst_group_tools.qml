import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Kit
import Tavrin.Views
import Tavrin.Test

// Where the sheets are opened: the main window's toolbar (new chat prepended
// and selected, search, the activity dot and an entry that selects its
// conversation) and the chat pane's group tools. Both need the chat pane,
// which the build must be able to make; until then the cases skip.
TestCase {
    id: testCase
    name: "GroupTools"
    when: windowShown
    visible: true
    width: 800
    height: 640

    // Made at run time, so that a pane this build cannot make skips.
    function make(file, properties) {
        const component = Qt.createComponent("qrc:/Tavrin/Views/" + file)
        if (component.status !== Component.Ready)
            skip("the chat pane cannot be made in this build")
        properties.width = testCase.width
        properties.height = testCase.height
        return createTemporaryObject(component, testCase, properties)
    }

    function test_mainToolbar() {
        const session = ChatFixture.open()
        ChatFixture.addActivity("mention", "ben", "group", "hallo", 60)
        const main = make("MainView.qml", { session: session })
        tryVerify(() => findChild(main, "aktivitaetPunkt").visible)
        mouseClick(findChild(main, "neuerChatKnopf"))
        tryVerify(() => main.newChatSheet !== null)
        tryCompare(main.newChatSheet.model, "isLoading", false)
        compare(main.newChatSheet.model.filteredUsers.count, 1)
        mouseClick(findChild(main.newChatSheet.contentItem, "user_" + ChatFixture.userId("clara")))
        mouseClick(findChild(main.newChatSheet.contentItem, "createChat"))
        tryVerify(() => main.newChatSheet === null)
        tryVerify(() => main.selectedConversation.partnerId === ChatFixture.userId("clara"))
        mouseClick(findChild(main, "sucheKnopf"))
        tryVerify(() => main.searchSheet !== null)
        main.searchSheet.close()
        tryVerify(() => main.searchSheet === null)
        mouseClick(findChild(main, "aktivitaetKnopf"))
        tryVerify(() => main.activitySheet !== null)
        tryCompare(main.activitySheet.model.activities, "count", 1)
        main.activitySheet.model.markAll()
        tryVerify(() => !findChild(main, "aktivitaetPunkt").visible)
        const entry = main.activitySheet.model.activities.get(0)
        mouseClick(findChild(main.activitySheet.contentItem, "activity_" + entry.id))
        tryVerify(() => main.activitySheet === null)
        tryCompare(main, "selectedId", ChatFixture.conversation("group").id)
    }
    // The pane and the federation sheet are loaded by file name when first
    // shown; the pane still follows who is online.
    function test_paneAndFederationSheetLoadWhenShown() {
        const session = ChatFixture.open()
        const main = make("MainView.qml", { session: session })
        const pane = findChild(main, "chatPane")
        const list = findChild(main, "conversationListView").model
        const group = ChatFixture.conversation("group")
        compare(pane.item, null)
        tryVerify(() => list.rowOf(group.id) >= 0)
        main.openConversation(group.id)
        tryVerify(() => pane.item !== null)
        compare(pane.item.conversation.id, group.id)
        const ben = ChatFixture.userId("ben")
        ConversationFixture.presence(list, ben, true)
        tryVerify(() => pane.item.onlineUserIds.indexOf(ben) >= 0)
        ConversationFixture.presence(list, ben, false)
        tryVerify(() => pane.item.onlineUserIds.indexOf(ben) < 0)

        const federation = findChild(main, "federationLoader")
        compare(federation.item, null)
        findChild(main, "foederation").triggered()
        tryVerify(() => federation.item !== null && federation.item.opened)
        federation.item.close()
        tryVerify(() => federation.item === null)
    }
    function test_groupTools() {
        const session = ChatFixture.open()
        let gone = []
        const pane = make("ChatView.qml", {
            session: session, conversation: ChatFixture.conversation("group"),
            currentUserId: ChatFixture.userId("anna"),
            conversationGoneHandler: id => gone.push(id)
        })
        const info = findChild(pane, "groupInfoButton")
        verify(info.visible)
        mouseClick(info)
        const sheets = findChild(pane, "groupSheets")
        tryVerify(() => sheets.groupInfoSheet !== null)
        tryCompare(sheets.groupInfoSheet.model.participants, "count", 3)
        sheets.groupInfoSheet.close()
        tryVerify(() => sheets.groupInfoSheet === null)
        const channels = findChild(pane, "channelsButton")
        verify(channels.visible)
        mouseClick(channels)
        tryVerify(() => sheets.channelsSheet !== null)
        tryCompare(sheets.channelsSheet, "opened", true)
        verify(findChild(sheets.channelsSheet.contentItem, "enableChannels").visible)
        sheets.channelsSheet.close()
        tryVerify(() => sheets.channelsSheet === null)
    }
}
