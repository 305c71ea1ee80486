import QtQuick
import QtMultimedia
import QtTest
import Tavrin.Kit
import Tavrin.Views
import Tavrin.Test

// The video views as the user drives them: the bubble's badge, label and
// tap; the capture sheet without a camera and recording a test pattern; the
// player playing that recording and closing.
TestCase {
    id: testCase
    name: "VideoViews"
    when: windowShown
    visible: true
    width: 640
    height: 480

    Component {
        id: bubbleComponent
        VideoBubble {}
    }
    Component {
        id: captureComponent
        VideoCaptureSheet {
            width: 560
        }
    }
    Component {
        id: playerComponent
        VideoPlayerSheet {
            width: 480
            height: 320
        }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    function spyOn(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, {target: target, signalName: signalName})
    }

    function test_bubbleLength_data() {
        return [
            {tag: "unknown", duration: undefined, badge: false, label: "Video"},
            {tag: "zero", duration: 0, badge: false, label: "Video, 0:00"},
            {tag: "75 s", duration: 75, badge: true, label: "Video, 1:15", text: "1:15"},
            {tag: "3725 s", duration: 3725, badge: true, label: "Video, 62:05", text: "62:05"},
        ]
    }
    function test_bubbleLength(data) {
        const bubble = createTemporaryObject(bubbleComponent, testCase, {duration: data.duration})
        const badge = findChild(bubble, "durationBadge")
        compare(badge.visible, data.badge)
        compare(bubble.Accessible.name, data.label)
        if (data.badge)
            compare(findChild(bubble, "durationText").text, data.text)
    }

    // Without a poster: the film card; with a server path, the server
    // picture (also without a session); a tap anywhere plays once.
    function test_bubblePosterAndTap() {
        const plain = createTemporaryObject(bubbleComponent, testCase)
        const placeholder = findChild(plain, "videoPlaceholder")
        verify(placeholder !== null)
        compare(plain.width, 220)
        compare(plain.height, 124)
        const plays = spyOn(plain, "play")
        mouseClick(plain, 10, 10)
        compare(plays.count, 1)

        const served = createTemporaryObject(bubbleComponent, testCase,
                                             {posterPath: "/files/thumbs/fehlt.jpg"})
        verify(findChild(served, "videoPoster") !== null)
        compare(findChild(served, "videoPlaceholder"), null)

        // A path that names no place on the server: the film card, not the
        // failure picture.
        const session = ChatFixture.open()
        const nowhere = createTemporaryObject(bubbleComponent, testCase,
                                              {session: session, posterPath: "http:kaputt"})
        const card = findChild(nowhere, "videoPlaceholder")
        verify(card !== null)
        verify(card.visible)
        compare(findChild(nowhere, "videoPoster").visible, false)
        compare(nowhere.width, 220)
        compare(nowhere.height, 124)
    }

    function test_captureWithoutCamera() {
        CameraFixture.noCamera()
        const sheet = createTemporaryObject(captureComponent, testCase)
        const line = findChild(sheet, "fehlerZeile")
        // The camera is looked up in the background.
        tryCompare(line, "visible", true, 20000)
        compare(line.text, "Keine Kamera gefunden.")
        const button = findChild(sheet, "aufnahmeKnopf")
        compare(button.enabled, false)
        const done = spyOn(sheet, "fertig")
        mouseClick(findChild(sheet, "abbrechen"))
        compare(done.count, 1)
        compare(done.signalArguments[0][0].toString(), "")
    }

    // Closed while the camera is still being opened: the late picture finds
    // no sheet, and the next sheet gets the camera.
    function test_captureClosedAtOnce() {
        CameraFixture.usePattern()
        captureComponent.createObject(testCase).destroy()
        wait(0)
        const again = createTemporaryObject(captureComponent, testCase)
        tryVerify(() => again.rekorder.bereit, 20000)
        again.rekorder.beenden()
        compare(again.rekorder.bereit, false)
    }

    // Records the test pattern, hands the file over once, and plays it.
    function test_recordThenPlay() {
        CameraFixture.usePattern()
        const sheet = createTemporaryObject(captureComponent, testCase)
        compare(findChild(sheet, "fehlerZeile").visible, false)
        tryVerify(() => sheet.rekorder.bereit, 20000)
        const time = findChild(sheet, "aufnahmeZeit")
        compare(time.visible, false)
        const button = findChild(sheet, "aufnahmeKnopf")
        mouseClick(button)
        verify(sheet.rekorder.laeuft)
        compare(time.visible, true)
        compare(time.text, "0:00")
        compare(button.Accessible.name, "Aufnahme beenden")
        // Some frames into the file: the counter has ticked twice.
        tryVerify(() => sheet.rekorder.sekunden >= 0.4, 20000)
        const done = spyOn(sheet, "fertig")
        mouseClick(button)
        // A second press while the file is written changes nothing.
        mouseClick(button)
        tryCompare(done, "count", 1, 20000)
        const file = done.signalArguments[0][0]
        verify(file.toString().endsWith(".mov"))
        compare(sheet.rekorder.bereit, false)

        const player = createTemporaryObject(playerComponent, testCase, {source: file})
        tryCompare(player, "playbackState", MediaPlayer.PlayingState, 20000)
        verify(!player.failed)
        const closes = spyOn(player, "close")
        mouseClick(findChild(player, "closePlayer"))
        compare(closes.count, 1)
        compare(player.playbackState, MediaPlayer.PausedState)
    }
}
