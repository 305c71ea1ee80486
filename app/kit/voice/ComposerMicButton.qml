import QtQuick
import Tavrin.Kit

// The composer's microphone: the first tap starts the recorder, the next one
// stops it and hands the recording over. Failures are handed to the caller as
// text; the button shows none itself.
SymbolButton {
    id: button

    required property VoiceRecorder recorder

    signal started()
    signal committed(url url, var waveform, real duration)
    signal cancelled()
    signal failed(string text)

    // The recorder may go first when the composer is torn down.
    readonly property bool recording: recorder !== null && recorder.isRecording

    objectName: "micButton"
    enabled: recorder !== null
    filledCircle: recording
    glyphSize: ChatStyle.title2
    colour: recording ? ChatStyle.failure : ChatStyle.accent
    glyph: recording ? "■" : "🎙︎"
    help: recording ? "Aufnahme stoppen" : "Sprachnachricht aufnehmen"

    onClicked: {
        if (recording) {
            recorder.stopRecording()
            return
        }
        if (!recorder.requestPermission()) {
            button.cancelled()
            button.failed("Ohne Mikrofonzugriff geht keine Sprachnachricht. Zugriff in den Systemeinstellungen erlauben.")
            return
        }
        const error = recorder.startRecording()
        if (error.length > 0) {
            button.cancelled()
            button.failed(error)
            return
        }
        button.started()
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
}
