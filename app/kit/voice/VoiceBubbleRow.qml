import QtQuick
import QtQuick.Controls
import Tavrin.Kit

// The face both voice bubbles share: the play button, the waveform with the
// played part coloured (a tap or drag seeks once the audio is there), the time
// and the speed chip. All of it is drawn by one item; the controls laid on it
// draw nothing themselves.
VoiceFace {
    id: face

    required voice

    objectName: "voiceBubble"
    implicitWidth: 300
    implicitHeight: lineHeight + (failure.active ? failure.height + 4 : 0)
    width: Math.max(220, Math.min(320, implicitWidth))
    tint: onAccent ? ChatStyle.white : ChatStyle.accent
    quiet: onAccent ? ChatStyle.withAlpha(ChatStyle.white, 0.8) : ChatStyle.secondary
    onTint: AppPalette.textOnAccent
    buttonSize: ChatStyle.title3 + 8
    // An icon, not text: never a colour emoji in place of the symbol.
    glyphFont.family: AppFontFamilies.symbols
    glyphFont.pixelSize: ChatStyle.title3 * 0.7
    glyphFont.bold: true
    timeFont.pixelSize: ChatStyle.caption
    rateFont.pixelSize: ChatStyle.caption2
    rateFont.bold: true
    playEnabled: playButton.enabled
    playPressed: playButton.pressed
    Accessible.role: Accessible.Grouping
    Accessible.name: "Sprachnachricht"
    // The drawn time, which no text item carries.
    Accessible.description: timeText

    // Under the drawing; a rectangle's corners are kept as a picture, a drawn
    // panel would be filled again for every reused row.
    Rectangle {
        z: -1
        anchors.fill: parent
        radius: 12
        color: face.onAccent ? ChatStyle.withAlpha(ChatStyle.white, 0.15)
                             : ChatStyle.withAlpha(ChatStyle.secondary, 0.1)
    }

    AbstractButton {
        id: playButton
        objectName: "voicePlayButton"
        readonly property string help: face.showsPlaying ? "Anhalten" : "Abspielen"
        x: face.playRect.x
        y: face.playRect.y
        width: face.playRect.width
        height: face.playRect.height
        enabled: !face.voice.loading
        focusPolicy: Qt.NoFocus
        hoverEnabled: true
        Accessible.name: help
        // Pressed, the tip stays away until the pointer leaves.
        property bool tipDismissed: false
        onPressedChanged: if (pressed) tipDismissed = true
        onHoveredChanged: if (!hovered) tipDismissed = false
        ToolTip.visible: hovered && !tipDismissed
        ToolTip.delay: 600
        ToolTip.text: help
        onClicked: face.voice.playTap()
    }

    MouseArea {
        id: strip
        objectName: "voiceWaveform"
        x: face.stripRect.x
        y: face.stripRect.y
        width: face.stripRect.width
        height: face.stripRect.height
        onPressed: mouse => face.voice.seekAt(mouse.x, strip.width)
        onPositionChanged: mouse => face.voice.seekAt(mouse.x, strip.width)
    }

    AbstractButton {
        id: chip
        objectName: "voiceRateChip"
        x: face.chipRect.x
        y: face.chipRect.y
        width: face.chipRect.width
        height: face.chipRect.height
        focusPolicy: Qt.NoFocus
        hoverEnabled: true
        Accessible.name: "Wiedergabe-Geschwindigkeit"
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: "Wiedergabe-Geschwindigkeit"
        onClicked: face.voice.player.cycleRate()
    }

    // Why the audio could not be fetched; the play button tries again. Made
    // only then: a chat makes many bubbles while it scrolls.
    Loader {
        id: failure
        x: 10
        y: face.lineHeight - 2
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
