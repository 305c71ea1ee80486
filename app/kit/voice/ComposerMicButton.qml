import QtQuick
import Tavrin.Kit

// The composer's microphone. A press starts the recorder at once. Let go
// after holding it and the recording is handed over (push to talk); let go
// after a tap, or slide up while holding, and it goes on hands-free
// (`locked`) until this button or the overlay's stop ends it. A tap while it
// records stops it and hands the recording over. Failures are handed to the
// caller as text; the button shows none itself.
SymbolButton {
    id: button

    required property VoiceRecorder recorder
    // How far up a held press slides to lock the recording.
    property real lockDistance: 40

    signal started()
    signal committed(url url, var waveform, real duration)
    signal cancelled()
    signal failed(string text)
    // The recording goes on without the button held.
    signal locked()

    // The recorder may go first when the composer is torn down.
    readonly property bool recording: recorder !== null && recorder.isRecording

    // The current press started the recording; it was held; it slid up.
    property bool pressStarted: false
    property bool held: false
    property bool slidUp: false
    property real pressStartY: 0

    objectName: "micButton"
    enabled: recorder !== null
    filledCircle: recording
    glyphSize: ChatStyle.title2
    colour: recording ? ChatStyle.failure : ChatStyle.accent
    glyph: recording ? "■" : "🎙︎"
    help: recording ? "Aufnahme stoppen" : "Sprachnachricht aufnehmen"
    Accessible.onPressAction: recording ? stop() : (start() && button.locked())

    function start() {
        if (!recorder.requestPermission()) {
            button.cancelled()
            button.failed("Ohne Mikrofonzugriff geht keine Sprachnachricht. Zugriff in den Systemeinstellungen erlauben.")
            return false
        }
        const error = recorder.startRecording()
        if (error.length > 0) {
            button.cancelled()
            button.failed(error)
            return false
        }
        button.started()
        return true
    }

    // The recorder answers once the file is whole, also for a stop that
    // came from elsewhere (the overlay's stop button); it reports a recording
    // that broke off or did not end whole as a failure.
    Connections {
        target: button.recorder
        function onStopped(recording) {
            if (recording.url !== undefined)
                button.committed(recording.url, recording.waveform, recording.duration)
            else
                button.cancelled()
        }
        function onFailed(text) {
            button.cancelled()
            button.failed(text)
        }
    }

    // The outcome comes through the recorder's `stopped` or `failed`.
    function stop() {
        recorder.stopRecording()
    }

    onPressed: {
        held = false
        slidUp = false
        pressStartY = pressY
        pressStarted = !recording && start()
    }
    onPressAndHold: held = pressStarted
    onPressYChanged: {
        if (!pressStarted || slidUp || !pressed || pressStartY - pressY < lockDistance) return
        slidUp = true
        button.locked()
    }
    // `pressStarted` stays until the next press: `clicked` comes after this.
    onReleased: {
        if (!pressStarted || slidUp) return
        if (held && recording) stop()
        else button.locked()
    }
    onCanceled: {
        // The press went elsewhere (the window lost it): keep what runs
        // hands-free rather than lose it.
        if (pressStarted && !slidUp && recording) button.locked()
    }
    onClicked: if (!pressStarted && recording) stop()
}
