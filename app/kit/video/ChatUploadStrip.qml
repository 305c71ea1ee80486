import QtQuick
import QtQuick.Controls
import Tavrin.Kit

// Above the composer: the hint while a video is prepared, the recording strip
// while a voice message is recorded, and the recorded message until it is
// sent or discarded. Holds the file picker of the composer's attach menu.
Column {
    id: strip

    required property ChatModel chat

    function chooseFile() { picker.open() }

    objectName: "uploadStrip"
    spacing: 6
    // From the model, not from the children: an item inside a hidden parent
    // reads as hidden, so the strip would never show again.
    visible: chat.hasUploadHinweis || chat.voiceRecorder.isRecording
             || chat.pendingVoice !== undefined

    PlainLabel {
        id: hint
        objectName: "uploadHint"
        visible: strip.chat.hasUploadHinweis
        text: strip.chat.uploadHinweis
        color: ChatStyle.secondary
        font.pixelSize: ChatStyle.caption
    }

    RecordingOverlay {
        id: overlay
        width: strip.width
        recorder: strip.chat.voiceRecorder
        isLocked: strip.chat.voiceLocked
        visible: strip.chat.voiceRecorder.isRecording
        onCancel: strip.chat.voiceRecorder.cancel()
        onStop: strip.chat.voiceStopFromLock()
    }

    VoicePreviewBubble {
        id: preview
        readonly property var pending: strip.chat.pendingVoice
        width: Math.min(strip.width, implicitWidth)
        visible: pending !== undefined
        url: pending !== undefined ? pending.url : ""
        waveform: pending !== undefined ? pending.waveform : new ArrayBuffer(0)
        duration: pending !== undefined ? pending.duration : 0
        onDiscard: strip.chat.discardPendingVoice()
        onSend: strip.chat.sendPendingVoice()
    }

    FileDialogOnDemand {
        id: picker
        dialogName: "uploadPicker"
        title: "Datei auswählen"
        onAccepted: file => strip.chat.uploadFile(file)
    }
}
