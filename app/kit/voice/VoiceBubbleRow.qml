import QtQuick
import QtQuick.Controls
import Tavrin.Kit

// The face both voice bubbles share: the play button, the waveform with the
// played part coloured (a tap or drag seeks once the audio is there), the time
// and the speed chip.
Rectangle {
    id: face

    required property VoiceBubbleModel voice
    // Inside an own (accent-filled) message: white in place of the accent.
    property bool onAccent: false
    readonly property color tint: onAccent ? ChatStyle.white : ChatStyle.accent
    readonly property color quiet: onAccent ? ChatStyle.withAlpha(ChatStyle.white, 0.8)
                                            : ChatStyle.secondary

    objectName: "voiceBubble"
    implicitWidth: 300
    implicitHeight: row.implicitHeight + 12 + (failure.active ? failure.height + 4 : 0)
    width: Math.max(220, Math.min(320, implicitWidth))
    radius: 12
    color: onAccent ? ChatStyle.withAlpha(ChatStyle.white, 0.15)
                    : ChatStyle.withAlpha(ChatStyle.secondary, 0.1)
    Accessible.role: Accessible.Grouping
    Accessible.name: "Sprachnachricht"

    Row {
        id: row
        x: 10
        y: 6
        width: face.width - 20
        spacing: 10

        SymbolButton {
            id: playButton
            objectName: "voicePlayButton"
            anchors.verticalCenter: parent.verticalCenter
            filledCircle: !face.onAccent
            circled: face.onAccent
            colour: face.tint
            glyphSize: ChatStyle.title3
            glyph: face.voice.player.isPlaying ? "❚❚" : "▶"
            enabled: !face.voice.loading
            help: face.voice.player.isPlaying ? "Anhalten" : "Abspielen"
            onClicked: face.voice.playTap()
        }

        WaveformStrip {
            id: strip
            objectName: "voiceWaveform"
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - playButton.width - time.width - chip.width - 3 * row.spacing
            height: 26
            levels: face.voice.levels
            foreground: face.tint
            background: ChatStyle.withAlpha(face.quiet, 0.35)
            progress: face.voice.player.progress

            MouseArea {
                anchors.fill: parent
                onPressed: mouse => face.voice.seekAt(mouse.x, strip.width)
                onPositionChanged: mouse => face.voice.seekAt(mouse.x, strip.width)
            }
        }

        PlainText {
            id: time
            objectName: "voiceTime"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(38, implicitWidth)
            horizontalAlignment: Text.AlignRight
            text: face.voice.timeText
            font.pixelSize: ChatStyle.caption
            color: face.quiet
        }

        AbstractButton {
            id: chip
            objectName: "voiceRateChip"
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: rateText.implicitWidth + 12
            implicitHeight: rateText.implicitHeight + 6
            focusPolicy: Qt.NoFocus
            hoverEnabled: true
            Accessible.name: "Wiedergabe-Geschwindigkeit"
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: "Wiedergabe-Geschwindigkeit"
            background: Rectangle {
                radius: height / 2
                color: ChatStyle.withAlpha(face.tint, 0.2)
            }
            contentItem: PlainText {
                id: rateText
                text: face.voice.player.rateLabel
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: ChatStyle.caption2
                font.bold: true
                color: face.tint
            }
            onClicked: face.voice.player.cycleRate()
        }
    }

    // Why the audio could not be fetched; the play button tries again. Made
    // only then: a chat makes many bubbles while it scrolls.
    Loader {
        id: failure
        x: 10
        y: row.y + row.height + 4
        width: face.width - 20
        active: face.voice.errorText !== ""
        visible: active
        sourceComponent: Text {
            objectName: "voiceError"
            text: face.voice.errorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: ChatStyle.caption2
            color: face.onAccent ? ChatStyle.white : ChatStyle.failure
        }
    }
}
