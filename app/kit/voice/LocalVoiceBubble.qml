import QtQuick
import Tavrin.Kit

// A voice message whose audio lies in a local file.
VoiceBubbleRow {
    id: bubble

    property url url
    property var waveform: new ArrayBuffer(0)
    property real duration: 0
    property real messageId: 0

    voice: VoiceBubbleModel {
        messageId: bubble.messageId
        localUrl: bubble.url
        localWaveform: bubble.waveform
        localDuration: bubble.duration
        shown: bubble.visible
    }
}
