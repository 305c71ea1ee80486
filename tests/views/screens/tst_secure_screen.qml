import QtQuick
import QtTest
import Tavrin.Kit
import Tavrin.Views
import Tavrin.Test

// Not a test: renders the secure chat window ready (text, file, voice and
// video bubbles, the hint banner, a draft) and in its error and no-device
// bodies, offscreen, into secure-*.png in the working directory, to be
// looked at.
//   QT_QPA_PLATFORM=offscreen dbus-run-session -- build/dev/tests/views_test \
//     -input tests/views/screens/tst_secure_screen.qml
TestCase {
    id: testCase
    name: "SecureScreen"
    when: windowShown
    visible: true
    width: 520
    height: 680

    Component {
        id: windowComponent
        Item {
            id: holder
            property alias chat: secureChat
            property alias view: view
            required property var session
            width: 520
            height: 680
            SecureChatModel {
                id: secureChat
                session: holder.session
                conversation: SecureFixture.conversation()
                currentUserId: SecureFixture.annaId()
            }
            SecureChatView {
                id: view
                anchors.fill: parent
                chat: secureChat
            }
        }
    }

    function save(item, file) {
        waitForRendering(item)
        let saved = false
        item.grabToImage(result => { saved = result.saveToFile(file) })
        tryVerify(() => saved)
    }

    function waveform(seed) {
        const bars = []
        for (let i = 0; i < 64; ++i)
            bars.push(Math.round(40 + 200 * Math.abs(Math.sin(i * 0.37 + seed)) * (0.4 + 0.6 * Math.abs(Math.cos(i * 0.11)))))
        return bars
    }

    function test_render() {
        let holder = createTemporaryObject(windowComponent, testCase, { session: SecureFixture.open(true) })
        tryCompare(holder.chat.service, "phase", "ready", 10000)
        const pdf = SecureFixture.file("Mietvertrag.pdf", "%PDF-1.4")
        SecureFixture.inject(holder.chat, [
            { id: 1, kind: "text", text: "Hier ist der Vertrag, bitte bis Freitag unterschreiben." },
            { id: 2, kind: "file", file: pdf, filename: "Mietvertrag Wohnung 3. OG – final.pdf", mimeType: "application/pdf" },
            { id: 3, isMine: true, kind: "text", text: "Danke, schaue ich mir heute Abend an." },
            { id: 4, isMine: true, kind: "voice", file: pdf, waveform: waveform(0.4), duration: 7.4 },
            { id: 5, kind: "voice", file: pdf, waveform: waveform(1.9), duration: 42 },
            { id: 6, kind: "video", file: pdf, duration: 61.4, poster: SecureFixture.picture("poster.png", 320, 180) },
            { id: 7, isMine: true, kind: "video", file: pdf, duration: 0.4 },
            { id: 8, kind: "unlesbar" }
        ])
        SecureFixture.refuseReceiving(holder.chat)
        tryVerify(() => holder.chat.service.hasHinweis, 10000)
        holder.chat.service.draft = "Bis später"
        const list = findChild(holder, "secureTimeline")
        list.positionViewAtEnd()
        save(holder, "secure-ready.png")

        holder.chat.mikrofonFehler("Ohne Mikrofonzugriff geht keine Sprachnachricht. Zugriff in den Systemeinstellungen erlauben.")
        save(holder, "secure-error.png")
        holder.destroy()

        holder = createTemporaryObject(windowComponent, testCase, { session: SecureFixture.open(false) })
        tryCompare(holder.chat.service, "phase", "ready", 10000)
        holder.chat.service.draft = "Hallo?"
        holder.chat.service.send()
        tryCompare(holder.chat.service, "phase", "partnerHasNoAccount", 10000)
        save(holder, "secure-no-device.png")
        SecureFixture.close()
    }
}
