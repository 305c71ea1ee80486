import QtQuick
import QtTest
import Tavrin.Kit
import Tavrin.Views

// The sheet "Angaben": title, kind line, which avatar path it asks for, and
// "Fertig" that only closes.
TestCase {
    id: testCase
    name: "PartnerInfoView"
    when: windowShown
    visible: true
    width: 400
    height: 400

    Component {
        id: sheetComponent
        PartnerInfoView {}
    }

    SignalSpy {
        id: spy
    }

    function part(sheet, name) {
        const found = findChild(sheet, name)
        verify(found, "no " + name)
        return found
    }

    function test_showsTheConversation_data() {
        return [
            { tag: "direct", conversation: { title: "Ben Keller", kind: "direct", partnerAvatar: "/a/ben.png",
              avatarUrl: "/a/chat.png" }, kindLine: "Direktnachricht", path: "/a/ben.png", initials: "BK" },
            { tag: "group keeps its raw kind", conversation: { title: "Wanderfreunde", kind: "group",
              partnerAvatar: undefined, avatarUrl: "/a/gruppe.png" }, kindLine: "group",
              path: "/a/gruppe.png", initials: "W" },
            { tag: "no picture at all", conversation: { title: "", kind: "channel" },
              kindLine: "channel", path: "", initials: "?" },
        ]
    }
    function test_showsTheConversation(data) {
        const sheet = createTemporaryObject(sheetComponent, testCase, { conversation: data.conversation })
        verify(sheet)
        compare(sheet.implicitWidth, 320)
        compare(sheet.implicitHeight, 360)
        compare(part(sheet, "sheetTitle").text, "Angaben")
        compare(part(sheet, "title").text, data.conversation.title)
        compare(part(sheet, "kindLine").text, data.kindLine)
        const avatar = part(sheet, "avatar")
        compare(avatar.path, data.path)
        compare(avatar.size, 96)
        compare(part(avatar, "initialen").text, data.initials)
        spy.clear()
        spy.target = sheet
        spy.signalName = "dismiss"
        mouseClick(part(sheet, "fertig"))
        compare(spy.count, 1)
    }
}
