import QtQuick
import Tavrin.Kit

// The recording before it is sent: its own player (never filed under a
// message id, but it still pauses whatever played), its waveform and length,
// discard and send. What happens to the file is the caller's business.
Rectangle {
    id: preview

    property url url
    property var waveform: new ArrayBuffer(0)
    property real duration: 0

    signal discard()
    signal send()

    readonly property VoicePlayer player: VoicePlayer {
        url: preview.url
    }

    objectName: "voicePreview"
    implicitWidth: 300
    implicitHeight: row.implicitHeight + 12
    radius: 12
    color: ChatStyle.withAlpha(ChatStyle.secondary, 0.12)

    Row {
        id: row
        x: 10
        y: 6
        width: preview.width - 20
        spacing: 10

        SymbolButton {
            id: playButton
            objectName: "previewPlayButton"
            anchors.verticalCenter: parent.verticalCenter
            filledCircle: true
            glyphSize: ChatStyle.title3
            glyph: preview.player.isPlaying ? "❚❚" : "▶"
            onClicked: preview.player.toggle()
        }
        WaveformStrip {
            objectName: "previewWaveform"
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - playButton.width - time.width - trash.width - sendButton.width
                   - 4 * row.spacing
            height: 24
            levels: VoiceTexts.levels(preview.waveform)
            foreground: ChatStyle.accent
            background: ChatStyle.withAlpha(ChatStyle.secondary, 0.35)
            progress: preview.player.progress
        }
        PlainText {
            id: time
            objectName: "previewTime"
            anchors.verticalCenter: parent.verticalCenter
            text: VoiceTexts.duration(preview.player.elapsed > 0 ? preview.player.elapsed
                                                                  : preview.duration)
            font.pixelSize: ChatStyle.caption
            color: ChatStyle.secondary
        }
        SymbolButton {
            id: trash
            objectName: "previewDiscard"
            anchors.verticalCenter: parent.verticalCenter
            glyph: "✕"
            colour: ChatStyle.secondary
            help: "Verwerfen"
            onClicked: preview.discard()
        }
        SymbolButton {
            id: sendButton
            objectName: "previewSend"
            anchors.verticalCenter: parent.verticalCenter
            filledCircle: true
            glyphSize: ChatStyle.title2
            glyph: "↑"
            help: "Senden"
            onClicked: preview.send()
        }
    }
}
