import QtQuick
import Tavrin.Kit

// Above the composer: the recording strip while a voice message is recorded,
// else the recorded message until it is sent or discarded. Escape throws a
// running recording away, wherever the focus is.
Item {
    id: voiceRow

    required property ChatModel chat

    readonly property bool recording: chat.voiceRecorder.isRecording
    readonly property var pending: chat.pendingVoice

    function cancelRecording() {
        chat.voiceRecorder.cancel()
        chat.voiceLocked = false
    }

    objectName: "voiceRow"
    visible: recording || pending !== undefined
    implicitHeight: visible ? (recording ? overlay.implicitHeight : preview.implicitHeight) + 4 : 0

    RecordingOverlay {
        id: overlay
        x: 10
        width: voiceRow.width - 20
        visible: voiceRow.recording
        recorder: voiceRow.chat.voiceRecorder
        isLocked: voiceRow.chat.voiceLocked
        onCancel: voiceRow.cancelRecording()
        onStop: voiceRow.chat.voiceStopFromLock()
    }

    VoicePreviewBubble {
        id: preview
        x: 10
        width: Math.min(voiceRow.width - 20, implicitWidth)
        visible: !voiceRow.recording && voiceRow.pending !== undefined
        url: voiceRow.pending !== undefined ? voiceRow.pending.url : ""
        waveform: voiceRow.pending !== undefined ? voiceRow.pending.waveform : new ArrayBuffer(0)
        duration: voiceRow.pending !== undefined ? voiceRow.pending.duration : 0
        onDiscard: voiceRow.chat.discardPendingVoice()
        onSend: voiceRow.chat.sendPendingVoice()
    }

    Shortcut {
        sequence: "Escape"
        enabled: voiceRow.recording
        onActivated: voiceRow.cancelRecording()
    }
}
