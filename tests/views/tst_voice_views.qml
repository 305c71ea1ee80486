import QtQuick
import QtTest
import Tavrin.Kit
import Tavrin.Views

// The voice views as the user drives them: the strip's played bars, the
// microphone button recording a tone, the overlay's buttons, the preview and
// the local bubble playing what was recorded.
TestCase {
    id: testCase
    name: "VoiceViews"
    when: windowShown
    visible: true
    width: 420
    height: 300

    Component {
        id: stripComponent
        WaveformStrip {
            width: 200
            height: 26
        }
    }
    Component {
        id: recorderComponent
        VoiceRecorder {}
    }
    Component {
        id: micComponent
        ComposerMicButton {}
    }
    Component {
        id: overlayComponent
        RecordingOverlay {
            width: 380
        }
    }
    Component {
        id: previewComponent
        VoicePreviewBubble {
            width: 380
        }
    }
    Component {
        id: localComponent
        LocalVoiceBubble {}
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    function spyOn(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, {target: target, signalName: signalName})
    }

    function test_playedBars_data() {
        return [
            {tag: "half of 64 reaches bar 32", count: 64, progress: 0.5, played: 33},
            {tag: "progress 0 colours the first", count: 64, progress: 0, played: 1},
            {tag: "progress 1 colours all", count: 64, progress: 1, played: 64},
            {tag: "negative colours none", count: 64, progress: -0.1, played: 0},
            {tag: "empty strip: one flat bar", count: 0, progress: 0, played: 1},
            {tag: "empty strip, negative", count: 0, progress: -1, played: 0},
            {tag: "a quarter of 4", count: 4, progress: 0.25, played: 2}
        ]
    }
    function test_playedBars(data) {
        const levels = []
        for (let i = 0; i < data.count; ++i)
            levels.push((i % 10) / 10)
        const strip = createTemporaryObject(stripComponent, testCase, {progress: data.progress})
        strip.levels = levels
        compare(strip.playedBars, data.played)
    }

    // Every bar shows, however narrow the strip: the first bar (played from
    // the start) at the left edge, the last at the right, none cut off.
    function test_allBarsFitTheStrip_data() {
        return [{tag: "roomy", width: 400}, {tag: "a bubble's", width: 154}, {tag: "narrow", width: 130}]
    }
    function test_allBarsFitTheStrip(data) {
        const strip = createTemporaryObject(stripComponent, testCase,
                                            {width: data.width, progress: 0,
                                             foreground: "#0000ff", background: "#ff0000"})
        strip.levels = new Array(64).fill(1)
        waitForRendering(strip)
        const picture = grabImage(strip)
        const middle = strip.height / 2
        compare(picture.pixel(0, middle), Qt.color("#0000ff"), "the first bar at the left edge")
        compare(picture.pixel(data.width - 1, middle), Qt.color("#ff0000"), "the last at the right")
        let bars = 0
        let inBar = false
        for (let x = 0; x < data.width; ++x) {
            // Red or blue on the window's white.
            const lit = picture.pixel(x, middle).g < 0.5
            if (lit && !inBar) ++bars
            inBar = lit
        }
        compare(bars, 64)
    }

    // A tap records, the next one hands the recording over; what the recorder
    // reports in between shows in the overlay.
    function recordTone() {
        const recorder = createTemporaryObject(recorderComponent, testCase)
        const mic = createTemporaryObject(micComponent, testCase, {recorder: recorder})
        const started = spyOn(mic, "started")
        const committed = spyOn(mic, "committed")
        const failed = spyOn(mic, "failed")
        compare(mic.help, "Sprachnachricht aufnehmen")
        mouseClick(mic)
        compare(started.count, 1)
        verify(recorder.isRecording)
        compare(mic.help, "Aufnahme stoppen")
        const overlay = createTemporaryObject(overlayComponent, testCase, {recorder: recorder, y: 60})
        tryVerify(() => recorder.liveLevels.length >= 20, 5000)
        tryCompare(findChild(overlay, "recordingTime"), "text", "0:01", 5000)
        mouseClick(mic)
        verify(!recorder.isRecording)
        // Handed over once the file is whole.
        tryCompare(committed, "count", 1, 10000)
        compare(failed.count, 0)
        return {url: committed.signalArguments[0][0], waveform: committed.signalArguments[0][1],
                duration: committed.signalArguments[0][2]}
    }

    function test_micButtonRecordsAndHandsOver() {
        const recording = recordTone()
        verify(String(recording.url).startsWith("file://"))
        verify(recording.waveform.byteLength >= 20 && recording.waveform.byteLength <= 64)
        // A tone of amplitude 0.4: RMS 0.28, the byte 72.
        compare(new Uint8Array(recording.waveform)[5], 72)
        verify(recording.duration >= 0.5)
    }

    function test_overlayButtons_data() {
        return [{tag: "unlocked", locked: false}, {tag: "locked", locked: true}]
    }
    function test_overlayButtons(data) {
        const recorder = createTemporaryObject(recorderComponent, testCase)
        const overlay = createTemporaryObject(overlayComponent, testCase,
                                              {recorder: recorder, isLocked: data.locked})
        const stop = findChild(overlay, "recordingStop")
        const discard = findChild(overlay, "recordingDiscard")
        compare(stop.visible, data.locked)
        verify(discard.visible)
        verify(findChild(overlay, data.locked ? "recordingLocked" : "recordingWaveformMark"))
        const cancelled = spyOn(overlay, "cancel")
        const stopped = spyOn(overlay, "stop")
        mouseClick(discard)
        compare(cancelled.count, 1)
        if (data.locked) {
            mouseClick(stop)
            compare(stopped.count, 1)
        }
        compare(findChild(overlay, "recordingTime").text, "0:00")
    }

    // The preview shows the whole length until playback moved, plays, and
    // hands discard and send to its caller.
    function test_previewPlaysAndHandsOver() {
        const recording = recordTone()
        const preview = createTemporaryObject(previewComponent, testCase,
                                              {url: recording.url, waveform: recording.waveform,
                                               duration: 75})
        compare(findChild(preview, "previewTime").text, "1:15")
        compare(findChild(preview, "previewWaveform").levels.length, recording.waveform.byteLength)
        mouseClick(findChild(preview, "previewPlayButton"))
        tryVerify(() => preview.player.isPlaying)
        tryVerify(() => preview.player.elapsed > 0)
        verify(findChild(preview, "previewTime").text !== "1:15")
        mouseClick(findChild(preview, "previewPlayButton"))
        verify(!preview.player.isPlaying)
        const discarded = spyOn(preview, "discard")
        const sent = spyOn(preview, "send")
        mouseClick(findChild(preview, "previewDiscard"))
        mouseClick(findChild(preview, "previewSend"))
        compare(discarded.count, 1)
        compare(sent.count, 1)
    }

    // The local bubble plays its file, seeks by tap, and steps its speed.
    function test_localBubble() {
        const recording = recordTone()
        const bubble = createTemporaryObject(localComponent, testCase,
                                             {url: recording.url, waveform: recording.waveform,
                                              duration: recording.duration, messageId: 77})
        compare(VoicePlaybackCoordinator.playerFor(77), bubble.voice.player)
        const chip = findChild(bubble, "voiceRateChip")
        const labels = []
        for (let i = 0; i < 3; ++i) {
            mouseClick(chip)
            labels.push(bubble.voice.player.rateLabel)
        }
        compare(labels, ["1,5×", "2×", "1×"])
        const strip = findChild(bubble, "voiceWaveform")
        mouseClick(strip, strip.width - 1, strip.height / 2)
        tryVerify(() => bubble.voice.player.progress > 0.95)
        mouseClick(strip, 0, strip.height / 2)
        compare(bubble.voice.player.progress, 0)
        mouseClick(findChild(bubble, "voicePlayButton"))
        tryVerify(() => bubble.voice.player.isPlaying)
        compare(VoicePlaybackCoordinator.activePlayer, bubble.voice.player)
        mouseClick(findChild(bubble, "voicePlayButton"))
        verify(!bubble.voice.player.isPlaying)
        bubble.visible = false
        compare(VoicePlaybackCoordinator.playerFor(77), null)
    }

    // A partner decides how long a waveform is: a long one is drawn as at
    // most 64 bars, one of megabytes is refused (a flat bar).
    function test_aWaveformNeverDrawsMoreThanItsBars_data() {
        return [
            {tag: "64", bytes: 64, bars: 64},
            {tag: "1000 bytes", bytes: 1000, bars: 64},
            {tag: "5 MB", bytes: 5 * 1024 * 1024, bars: 0}
        ]
    }
    function test_aWaveformNeverDrawsMoreThanItsBars(data) {
        const waveform = new Uint8Array(data.bytes)
        waveform.fill(200)
        const bubble = createTemporaryObject(localComponent, testCase,
                                             {url: "file:///nirgends.m4a", waveform: waveform.buffer,
                                              duration: 3, messageId: 78})
        compare(bubble.barCount, data.bars)
    }
}
