import QtQuick
import QtQuick.Controls
import QtMultimedia
import Tavrin.Kit

// Plays one local video file from the start as soon as it is shown: the
// picture, a close button, and controls of its own (play/pause, position,
// time). Closing and going away both pause it first.
Item {
    id: sheet

    property url source
    signal close()

    readonly property alias playbackState: player.playbackState
    readonly property alias position: player.position
    readonly property alias duration: player.duration
    readonly property bool failed: player.error !== MediaPlayer.NoError

    implicitWidth: 640
    implicitHeight: 420

    function closeSheet() {
        player.pause()
        sheet.close()
    }
    function togglePlayback() {
        if (player.playbackState === MediaPlayer.PlayingState)
            player.pause()
        else
            player.play()
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    Column {
        anchors.fill: parent
        spacing: 0

        Item {
            width: parent.width
            height: closeButton.height + 20

            // The close symbol is drawn: the desktop's fonts may lack it.
            AbstractButton {
                id: closeButton
                objectName: "closePlayer"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 26
                height: 26
                Accessible.name: "Schließen"
                onClicked: sheet.closeSheet()
                contentItem: Item {}
                background: Rectangle {
                    radius: 13
                    color: Qt.rgba(1, 1, 1, closeButton.hovered ? 0.35 : 0.22)
                    Repeater {
                        model: [45, -45]
                        delegate: Rectangle {
                            required property int modelData
                            anchors.centerIn: parent
                            width: 12
                            height: 2
                            radius: 1
                            rotation: modelData
                            color: "white"
                        }
                    }
                }
            }
        }

        VideoOutput {
            id: output
            objectName: "videoOutput"
            width: parent.width
            height: parent.height - closeButton.height - 20 - controls.height
        }

        Row {
            id: controls
            objectName: "playerControls"
            width: parent.width
            height: 44
            leftPadding: 12
            rightPadding: 12
            spacing: 10

            AbstractButton {
                id: playButton
                objectName: "playPause"
                anchors.verticalCenter: parent.verticalCenter
                width: 28
                height: 28
                readonly property bool playing: player.playbackState === MediaPlayer.PlayingState
                Accessible.name: playing ? "Pause" : "Abspielen"
                onClicked: sheet.togglePlayback()
                contentItem: Item {}
                background: Item {
                    // Two bars while playing, a triangle otherwise.
                    Row {
                        anchors.centerIn: parent
                        spacing: 5
                        visible: playButton.playing
                        Repeater {
                            model: 2
                            delegate: Rectangle {
                                width: 5
                                height: 18
                                radius: 1
                                color: "white"
                            }
                        }
                    }
                    Canvas {
                        anchors.fill: parent
                        visible: !playButton.playing
                        onPaint: {
                            const ctx = getContext("2d")
                            ctx.reset()
                            ctx.fillStyle = "white"
                            ctx.beginPath()
                            ctx.moveTo(7, 4)
                            ctx.lineTo(24, 14)
                            ctx.lineTo(7, 24)
                            ctx.closePath()
                            ctx.fill()
                        }
                    }
                }
            }

            Slider {
                id: seek
                objectName: "seek"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(80, controls.width - controls.leftPadding - controls.rightPadding
                                - playButton.width - timeText.width - 2 * controls.spacing)
                from: 0
                to: Math.max(1, player.duration)
                enabled: player.seekable
                value: player.position
                onMoved: player.setPosition(value)
            }

            PlainText {
                id: timeText
                objectName: "playerTime"
                anchors.verticalCenter: parent.verticalCenter
                text: VoiceTexts.duration(player.position / 1000) + " / "
                      + VoiceTexts.duration(player.duration / 1000)
                font.pixelSize: ChatStyle.caption
                color: "white"
            }
        }
    }

    // Qt's own drawing of the player's YUV pictures gets their colours
    // wrong: they reach the output as RGB, converted by their tags.
    TrueColourFrames {
        id: frames
        output: output
    }

    MediaPlayer {
        id: player
        source: sheet.source
        videoOutput: frames.input
        audioOutput: AudioOutput {}
    }

    Component.onCompleted: player.play()
    Component.onDestruction: player.pause()
}
