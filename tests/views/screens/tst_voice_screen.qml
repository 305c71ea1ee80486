import QtQuick
import QtTest
import Tavrin.Kit
import Tavrin.Views
import Tavrin.Test

// Renders voice messages in a chat (idle, and one playing at 1,5×), the
// recording overlay unlocked and locked and the preview, offscreen, into
// voice.png of TAVRIN_SHEET_SCREENSHOTS (else the working directory), to be
// looked at. Part of the test run (views.voice_screen): it fails on a QML
// warning, or when the screen does not show what it claims to.
//   QT_QPA_PLATFORM=offscreen dbus-run-session -- build/dev/tests/views_test \
//     -input tests/views/screens/tst_voice_screen.qml
TestCase {
    id: testCase
    name: "VoiceScreen"
    when: windowShown
    visible: true
    width: 560
    height: 900

    function message(fields) {
        return Object.assign({
            id: 1, conversationId: 1, userId: 3, userName: "Anna Berg", kind: "text", body: "",
            createdAt: "2024-05-07 09:05:00", editedAt: undefined, replyToId: undefined, isDeleted: false,
            reactions: [], attachments: [], threadId: undefined, threadCount: 0, isPinned: false,
            cloudCard: undefined, isOwn: false, isPending: false, isFailed: false, tick: "none"
        }, fields)
    }
    function voice(id, seconds, seed) {
        const waveform = []
        for (let i = 0; i < 64; ++i)
            waveform.push(Math.round(40 + 200 * Math.abs(Math.sin(i * 0.37 + seed)) * (0.4 + 0.6 * Math.abs(Math.cos(i * 0.11)))))
        return { id: id, filename: "voice_17000000" + id + ".m4a", originalName: "", mimeType: "audio/mp4",
                 size: 20000, duration: seconds, waveform: waveform, fileUrl: "/files/voice" + id + ".m4a" }
    }

    VoiceRecorder {
        id: liveRecorder
    }

    Loader {
        id: pageLoader
        active: false
        sourceComponent: page
    }

    Component {
        id: page
        Rectangle {
            width: 560
            height: column.implicitHeight + 24
            color: "white"
            property alias playing: playingBubble
            property alias preview: preview

            Column {
                id: column
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 6

                DayDivider { width: parent.width; text: "Dienstag, 7. Mai 2024" }
                MessageBubble {
                    width: parent.width; verfuegbareBreite: width; currentUserId: 7; showsHeader: true
                    message: testCase.message({ id: 11, attachments: [testCase.voice(501, 14, 0.2)] })
                }
                MessageBubble {
                    width: parent.width; verfuegbareBreite: width; currentUserId: 7
                    message: testCase.message({ id: 12, userId: 7, userName: "Ich", isOwn: true, tick: "read",
                                                attachments: [testCase.voice(502, 75, 1.4)] })
                }
                Text { text: "Lokal, spielt mit 1,5×:"; color: "#6e6e73"; font.pixelSize: 12 }
                LocalVoiceBubble {
                    id: playingBubble
                    messageId: 13
                }
                Text { text: "Aufnahme läuft:"; color: "#6e6e73"; font.pixelSize: 12 }
                RecordingOverlay {
                    width: parent.width
                    recorder: liveRecorder
                }
                Text { text: "Aufnahme gesperrt:"; color: "#6e6e73"; font.pixelSize: 12 }
                RecordingOverlay {
                    width: parent.width
                    recorder: liveRecorder
                    isLocked: true
                }
                Text { text: "Vorschau:"; color: "#6e6e73"; font.pixelSize: 12 }
                VoicePreviewBubble {
                    id: preview
                    width: parent.width
                    duration: 3
                }
                Row {
                    spacing: 12
                    ComposerMicButton {
                        recorder: liveRecorder
                    }
                    ComposerMicButton {
                        recorder: VoiceRecorder {}
                    }
                }
            }
        }
    }

    function test_render() {
        ServerDates.timeZone = "Europe/Berlin"
        verify(liveRecorder.startRecording() === "")
        tryVerify(() => liveRecorder.elapsed >= 2.2, 6000)
        let recording = undefined
        const handOver = r => { recording = r }
        liveRecorder.stopped.connect(handOver)
        liveRecorder.stopRecording()
        tryVerify(() => recording !== undefined, 10000)
        liveRecorder.stopped.disconnect(handOver)
        verify(liveRecorder.startRecording() === "")
        tryVerify(() => liveRecorder.liveLevels.length >= 40, 6000)
        pageLoader.active = true
        const bubble = pageLoader.item.playing
        bubble.url = recording.url
        bubble.waveform = recording.waveform
        bubble.duration = recording.duration
        pageLoader.item.preview.url = recording.url
        pageLoader.item.preview.waveform = recording.waveform
        bubble.voice.player.cycleRate()
        bubble.voice.player.play()
        tryVerify(() => bubble.voice.player.progress > 0.4, 6000)
        verify(bubble.voice.player.isPlaying)
        compare(bubble.voice.player.rateLabel, "1,5×")
        verify(recording.waveform.byteLength > 0)
        waitForRendering(pageLoader.item)
        const folder = ChatFixture.screenshotFolder()
        const file = folder === "" ? "voice.png" : folder + "/voice.png"
        let saved = false
        pageLoader.item.grabToImage(result => { saved = result.saveToFile(file) })
        tryVerify(() => saved)
        bubble.voice.player.pause()
        liveRecorder.cancel()
    }
}
