import QtQuick
import QtTest
import Tavrin.Views

// The title bar: which status line shows, which tools each kind of
// conversation gets, and where a click on the title leads.
TestCase {
    id: testCase
    name: "ChatToolbar"
    when: windowShown
    visible: true
    width: 600
    height: 200

    Component {
        id: toolbarComponent
        ChatToolbar {
            width: 600
            title: "Anna Berg"
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function make(properties) {
        const toolbar = createTemporaryObject(toolbarComponent, testCase, properties)
        verify(toolbar)
        return toolbar
    }

    function test_statusLinePrefersTypingThenConnectingThenOnline_data() {
        return [
            { tag: "typing wins", kind: "direct", typing: "Anna schreibt …", connected: false, online: [5],
              status: "Anna schreibt …" },
            { tag: "connecting before online", kind: "direct", typing: "", connected: false, online: [5],
              status: "Verbinde …" },
            { tag: "online partner", kind: "direct", typing: "", connected: true, online: [4, 5], status: "Online" },
            { tag: "partner offline", kind: "direct", typing: "", connected: true, online: [4], status: "" },
            { tag: "no partner", kind: "direct", partner: null, typing: "", connected: true, online: [5],
              status: "" },
            { tag: "a group is never online", kind: "group", typing: "", connected: true, online: [5],
              status: "" },
        ]
    }
    function test_statusLinePrefersTypingThenConnectingThenOnline(data) {
        const toolbar = make({ kind: data.kind, partnerId: data.partner === null ? undefined : 5,
                               typingText: data.typing, connected: data.connected, onlineUserIds: data.online })
        compare(findChild(toolbar, "titleText").text, "Anna Berg")
        const status = findChild(toolbar, "statusText")
        compare(status.visible, data.status.length > 0)
        compare(toolbar.statusText, data.status)
    }

    function test_toolsByKind_data() {
        return [
            { tag: "direct", kind: "direct", lock: true, channels: false, info: false, titleOpens: "openPartnerInfo" },
            { tag: "group", kind: "group", lock: false, channels: true, info: true, titleOpens: "openGroupInfo" },
            { tag: "channel", kind: "channel", lock: false, channels: false, info: false,
              titleOpens: "openGroupInfo" },
        ]
    }
    function test_toolsByKind(data) {
        const toolbar = make({ kind: data.kind, canOpenGroupInfo: true, canOpenPartnerInfo: true,
                               canOpenSecureChat: true, canOpenChannels: true, canSchedule: true })
        compare(findChild(toolbar, "secureChatButton").visible, data.lock)
        compare(findChild(toolbar, "channelsButton").visible, data.channels)
        compare(findChild(toolbar, "groupInfoButton").visible, data.info)
        verify(findChild(toolbar, "scheduleButton").visible)
        if (data.lock) compare(findChild(toolbar, "secureChatButton").Accessible.name, "Sicherer Chat (E2E)")
        if (data.info) compare(findChild(toolbar, "groupInfoButton").Accessible.name, "Gruppen-Info")
        if (data.channels) compare(findChild(toolbar, "channelsButton").Accessible.name, "Kanäle")

        const spy = createTemporaryObject(spyComponent, testCase,
                                          { target: toolbar, signalName: data.titleOpens })
        mouseClick(findChild(toolbar, "titleButton"))
        compare(spy.count, 1)
    }

    function test_toolsStayHiddenUntilTheirSheetsExist() {
        const toolbar = make({ kind: "group" })
        for (const name of ["scheduleButton", "secureChatButton", "channelsButton", "groupInfoButton"])
            compare(findChild(toolbar, name).visible, false, name)
        verify(!findChild(toolbar, "titleButton").enabled)
    }

    function test_scheduledEntryCountsTheScheduledMessages_data() {
        return [
            { tag: "none", count: 0, text: "Geplante Nachrichten" },
            { tag: "three", count: 3, text: "Geplant (3)" },
        ]
    }
    function test_scheduledEntryCountsTheScheduledMessages(data) {
        const toolbar = make({ kind: "direct", canSchedule: true, scheduledCount: data.count })
        const button = findChild(toolbar, "scheduleButton")
        compare(button.Accessible.name, "Geplante Nachrichten")
        mouseClick(button)
        const menu = findChild(toolbar, "scheduleMenu")
        tryCompare(menu, "opened", true)
        compare(menu.itemAt(0).text, "Später senden…")
        compare(menu.itemAt(1).text, data.text)
        menu.close()
    }
}
