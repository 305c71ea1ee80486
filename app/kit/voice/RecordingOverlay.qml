import QtQuick
import Tavrin.Kit

// The strip shown while a recording runs: a pulsing mark (a lock when the
// caller locked the recording), the live levels in red, the time, and the
// buttons to finish (locked only) and to discard. It never stops or deletes
// the recording itself.
Rectangle {
    id: overlay

    required property VoiceRecorder recorder
    property bool isLocked: false

    signal cancel()
    signal stop()

    objectName: "recordingOverlay"
    implicitWidth: 320
    implicitHeight: row.implicitHeight + 12
    radius: 12
    color: ChatStyle.withAlpha(ChatStyle.secondary, 0.12)

    Row {
        id: row
        x: 10
        y: 6
        width: overlay.width - 20
        spacing: 10

        Item {
            id: mark
            objectName: overlay.isLocked ? "recordingLocked" : "recordingWaveformMark"
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            SequentialAnimation on opacity {
                loops: Animation.Infinite
                running: overlay.visible
                NumberAnimation { to: 0.35; duration: 600; easing.type: Easing.InOutSine }
                NumberAnimation { to: 1.0; duration: 600; easing.type: Easing.InOutSine }
            }
            SymbolIcon {
                anchors.fill: parent
                visible: overlay.isLocked
                name: "lock.fill"
                color: ChatStyle.failure
                pointSize: 16
            }
            WaveformStrip {
                anchors.fill: parent
                visible: !overlay.isLocked
                levels: [0.4, 0.8, 1.0, 0.6, 0.3]
                foreground: ChatStyle.failure
            }
        }
        WaveformStrip {
            objectName: "liveLevels"
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - mark.width - time.width - (stopButton.visible ? stopButton.width
                                                                              + row.spacing : 0)
                   - discardButton.width - 3 * row.spacing
            height: 22
            levels: overlay.recorder ? overlay.recorder.liveLevels : []
            foreground: ChatStyle.failure
        }
        PlainText {
            id: time
            objectName: "recordingTime"
            anchors.verticalCenter: parent.verticalCenter
            text: VoiceTexts.duration(overlay.recorder ? overlay.recorder.elapsed : 0)
            font.pixelSize: ChatStyle.callout
            color: ChatStyle.secondary
        }
        SymbolButton {
            id: stopButton
            objectName: "recordingStop"
            anchors.verticalCenter: parent.verticalCenter
            visible: overlay.isLocked
            filledCircle: true
            glyphSize: ChatStyle.title2
            glyph: "■"
            help: "Aufnahme beenden"
            onClicked: overlay.stop()
        }
        SymbolButton {
            id: discardButton
            objectName: "recordingDiscard"
            anchors.verticalCenter: parent.verticalCenter
            filledCircle: true
            colour: ChatStyle.secondary
            glyph: "✕"
            help: "Aufnahme verwerfen"
            onClicked: overlay.cancel()
        }
    }
}
