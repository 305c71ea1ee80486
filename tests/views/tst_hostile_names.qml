import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Kit
import Tavrin.Views
import Tavrin.Test

// Names from outside that carry markup: a user, a group, a channel, a file, a
// reaction, a system notice, a device, a federation peer and cloud folders are
// all called `<img src="http://127.0.0.1:PORT/leak"><b>X</b>`. Every screen
// that shows them draws the name as it is (every text item that carries it is
// plain text, the style's own labels included) and nothing connects to the
// leak port; the engine itself refuses to fetch an address. Pictures of each
// screen go to TAVRIN_SHEET_SCREENSHOTS when it is set.
TestCase {
    id: testCase
    name: "HostileNames"
    when: windowShown
    visible: true
    width: 620
    height: 720

    Component {
        id: listComponent
        Item {
            property alias model: listModel
            width: 340
            height: 620
            ConversationListModel {
                id: listModel
            }
            ConversationListView {
                anchors.fill: parent
                model: listModel
            }
        }
    }
    Component {
        id: chatComponent
        ChatView {
            width: testCase.width
            height: testCase.height
        }
    }
    Component {
        id: threadComponent
        ThreadView {}
    }
    Component {
        id: searchComponent
        SearchView {}
    }
    Component {
        id: activityComponent
        ActivityView {}
    }
    Component {
        id: groupComponent
        GroupInfoView {}
    }
    Component {
        id: channelsComponent
        ChannelsView {}
    }
    Component {
        id: newChatComponent
        NewChatView {}
    }
    Component {
        id: partnerComponent
        PartnerInfoView {}
    }
    Component {
        id: forwardComponent
        ForwardPicker {}
    }
    Component {
        id: cloudComponent
        CloudPickerSheet {}
    }
    Component {
        id: federationComponent
        FederationView {
            width: testCase.width
            height: testCase.height
        }
    }
    Component {
        id: accountsComponent
        StackView {
            id: pages
            property var session
            property int art
            width: testCase.width
            height: testCase.height
            initialItem: AccountListPage {
                session: pages.session
                stack: pages
                art: pages.art
            }
        }
    }

    property var session

    function init() {
        session = HostileFixture.open()
    }
    function cleanup() {
        HostileFixture.close()
    }

    // Every text item under the window (popups included) whose text carries
    // the hostile name.
    function hostileTexts() {
        const found = []
        const walk = item => {
            if (item.textFormat !== undefined && typeof item.text === "string"
                    && item.text.indexOf("<b>X</b>") >= 0)
                found.push(item)
            for (let i = 0; i < item.children.length; ++i)
                walk(item.children[i])
        }
        walk(testCase.Window.contentItem)
        return found
    }

    // Waits until the screen shows the name as one whole text, then checks
    // that every text carrying it is plain and that the leak port heard
    // nothing; saves a picture as `shot`. At least `least` texts carry the
    // name. The screen goes while its session is still there.
    function showsPlainly(screen, shot, least) {
        const name = HostileFixture.name
        tryVerify(() => hostileTexts().some(t => t.text === name && t.visible), 5000,
                  shot + ": the name is not shown as one text")
        // Time for a picture in text to be asked for: the probe of leaks()
        // then comes after any connection it would make.
        wait(100)
        waitForRendering(testCase)
        const texts = hostileTexts()
        verify(texts.length >= (least || 1), shot + ": only " + texts.length + " texts")
        for (const t of texts)
            compare(t.textFormat, Text.PlainText, shot + ": " + t + " reads markup in " + t.text)
        const folder = ChatFixture.screenshotFolder()
        if (folder.length > 0)
            grabImage(testCase.Window.contentItem).save(folder + "/hostile_" + shot + ".png")
        // The long name is elided or wrapped, never drawn past the window.
        const right = testCase.Window.contentItem.width
        const outside = texts.filter(t => t.visible && t.mapToItem(null, t.width, 0).x > right + 0.5)
        compare(outside.map(t => String(t)), [], shot + ": texts run out of the window")
        compare(HostileFixture.leaks(), 0, shot + ": something connected to the leak port")
        screen.destroy()
        tryVerify(() => hostileTexts().length === 0)
    }

    function test_theEngineFetchesNothing() {
        verify(HostileFixture.fetchThroughEngine(testCase) !== 0, "the engine fetched the address")
        let done = false
        const request = new XMLHttpRequest()
        request.onreadystatechange = () => { done = request.readyState === XMLHttpRequest.DONE }
        request.open("GET", HostileFixture.leakAddress)
        request.send()
        tryVerify(() => done)
        compare(request.status, 0)
        compare(HostileFixture.leaks(), 0)
    }

    function test_conversationList() {
        const holder = createTemporaryObject(listComponent, testCase)
        holder.model.session = session
        holder.model.load()
        showsPlainly(holder, "list")
    }

    function test_chat() {
        const pane = createTemporaryObject(chatComponent, testCase, {
            session: session,
            conversation: HostileFixture.conversation("group"),
            currentUserId: HostileFixture.userId("anna")
        })
        tryCompare(pane.model, "isLoading", false)
        tryCompare(pane, "richtetAus", false)
        verify(HostileFixture.benTypes())
        tryVerify(() => pane.model.hasTypingText)
        pane.model.errorMessage = HostileFixture.name
        // Sender, quoted author, file name, reaction, notice, title, typing
        // and the error line all carry the name.
        showsPlainly(pane, "chat", 8)
    }

    function test_thread() {
        const sheet = createTemporaryObject(threadComponent, testCase, {
            rootRecord: HostileFixture.threadRecord(), session: session
        })
        tryCompare(sheet, "opened", true)
        tryCompare(sheet.model, "isLoading", false)
        showsPlainly(sheet, "thread")
    }

    function test_search() {
        const sheet = createTemporaryObject(searchComponent, testCase, { session: session })
        tryCompare(sheet, "opened", true)
        sheet.model.query = "leak"
        tryVerify(() => sheet.model.results.count > 0, 5000)
        showsPlainly(sheet, "search")
    }

    function test_activity() {
        const sheet = createTemporaryObject(activityComponent, testCase, { session: session })
        tryCompare(sheet, "opened", true)
        showsPlainly(sheet, "activity")
    }

    function test_members() {
        const sheet = createTemporaryObject(groupComponent, testCase, {
            session: session, conversation: HostileFixture.conversation("group"),
            currentUserId: HostileFixture.userId("anna")
        })
        tryCompare(sheet, "opened", true)
        showsPlainly(sheet, "members")
    }

    function test_channels() {
        const sheet = createTemporaryObject(channelsComponent, testCase, {
            session: session, group: HostileFixture.conversation("group")
        })
        tryCompare(sheet, "opened", true)
        showsPlainly(sheet, "channels")
    }

    function test_newChat() {
        const sheet = createTemporaryObject(newChatComponent, testCase, { session: session })
        tryCompare(sheet, "opened", true)
        showsPlainly(sheet, "new_chat")
    }

    function test_partnerSheet() {
        const sheet = createTemporaryObject(partnerComponent, testCase, {
            conversation: HostileFixture.conversation("direct")
        })
        verify(sheet)
        showsPlainly(sheet, "partner")
    }

    function test_forwardPicker() {
        const sheet = createTemporaryObject(forwardComponent, testCase, {
            session: session, messageId: HostileFixture.threadRoot()
        })
        tryCompare(sheet, "opened", true)
        showsPlainly(sheet, "forward")
    }

    function test_accountLists_data() {
        return [
            { tag: "devices", art: AccountListModel.Geraete },
            { tag: "blocked", art: AccountListModel.Blockierte },
            { tag: "archive", art: AccountListModel.Archiv },
        ]
    }
    function test_accountLists(data) {
        const pages = createTemporaryObject(accountsComponent, testCase,
                                            { session: session, art: data.art })
        showsPlainly(pages, "accounts_" + data.tag)
    }

    function test_federation() {
        const view = createTemporaryObject(federationComponent, testCase, { session: session })
        tryVerify(() => view.model.contacts.length > 0 && view.model.invites.length > 0, 5000)
        showsPlainly(view, "federation")
    }

    function test_cloudPicker() {
        const picker = createTemporaryObject(cloudComponent, testCase, { session: session })
        tryCompare(picker, "opened", true)
        tryVerify(() => picker.model.hatStatus && picker.model.zustand === CloudBrowserModel.Ruht)
        picker.model.oeffneOrdner(HostileFixture.cloudFolder(), HostileFixture.name)
        tryCompare(picker.model, "zustand", CloudBrowserModel.Ruht)
        showsPlainly(picker, "cloud")
    }
}
