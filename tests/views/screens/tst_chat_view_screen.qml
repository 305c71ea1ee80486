import QtQuick
import QtTest
import Tavrin.Kit
import Tavrin.Views
import Tavrin.Test

// Not a test: renders the chat pane of a group over the stand-in server
// offscreen into chat_view.png in the working directory, to be looked at.
//   QT_QPA_PLATFORM=offscreen dbus-run-session -- build/dev/tests/views_test \
//     -input tests/views/screens/tst_chat_view_screen.qml
TestCase {
    id: testCase
    name: "ChatViewScreen"
    when: windowShown
    visible: true
    width: 620
    height: 900

    Component {
        id: paneComponent
        ChatView {
            width: testCase.width
            height: testCase.height
        }
    }

    function test_render() {
        ServerDates.timeZone = "Europe/Berlin"
        const session = ChatFixture.open()
        const day = 24 * 3600
        ChatFixture.add("group", "ben", "Hallo zusammen! Wer kommt am Samstag mit auf den Feldberg?", day + 3000)
        ChatFixture.add("group", "ben", "Start wäre um 9 Uhr am Bahnhof.", day + 2950)
        const clara = ChatFixture.add("group", "clara", "Ich bin dabei 🙌", day + 2400,
                                      { reactions: [{ emoji: "👍", users: ["ben", "anna"] }, { emoji: "❤️", users: ["ben"] }] })
        ChatFixture.add("group", "anna", "Klingt gut, ich bringe Proviant mit.", day + 1800, { edited: true })
        ChatFixture.add("group", "ben", "Clara Wolf wurde zur Gruppe hinzugefügt.", day + 1700, { system: true })
        ChatFixture.add("group", "clara", "Ups, falscher Chat", 5400, { deleted: true })
        ChatFixture.add("group", "clara", "Soll ich Tickets für alle kaufen?", 5000)
        ChatFixture.add("group", "anna", "Ja bitte, das Gruppenticket ist am günstigsten.", 4800,
                        { replyTo: clara, reactions: [{ emoji: "😂", users: ["clara"] }] })
        ChatFixture.add("group", "ben", "Super, danke euch beiden!", 600)
        ChatFixture.add("group", "ben", "Wetter soll übrigens sonnig werden ☀️", 560)
        const pane = createTemporaryObject(paneComponent, testCase, {
            session: session,
            conversation: ChatFixture.conversation("group", 2),
            currentUserId: ChatFixture.userId("anna"),
            onlineUserIds: [ChatFixture.userId("ben")]
        })
        tryCompare(pane.model, "isLoading", false)
        tryCompare(pane, "richtetAus", false)
        pane.model.draft = "Ich nehme die Thermoskanne mit"
        wait(400)
        waitForRendering(pane)
        let saved = false
        pane.grabToImage(result => { saved = result.saveToFile("chat_view.png") })
        tryVerify(() => saved)

        // Reading further up with two new messages below, answering, after a failure.
        pane.height = 600
        const timeline = findChild(pane, "timeline")
        timeline.contentY = timeline.originY - timeline.topMargin + 60
        tryCompare(pane, "istUnten", false)
        pane.ungeleseneUnten = 2
        pane.model.replyTo(clara)
        pane.model.errorMessage = "Die Nachricht konnte nicht gesendet werden."
        wait(400)
        waitForRendering(pane)
        saved = false
        pane.grabToImage(result => { saved = result.saveToFile("chat_view_reading.png") })
        tryVerify(() => saved)
    }
}
