import QtQuick
import QtQuick.Controls

// The chat's two video sheets: the player for a video file on disk and the
// capture sheet. Each presentation builds its content anew (a new player, a
// new recorder) and drops it when the sheet closes. The sheets are loaded by
// file name: naming their types here would load the media libraries with
// every chat view, long before anyone plays or records a video.
Item {
    id: sheets

    // A finished recording for the chat's upload.
    signal recorded(url file)

    property url playing
    readonly property bool isPlaying: playing.toString() !== ""
    property bool isCapturing: false

    function play(file) {
        playing = file
        playerLoader.setSource("VideoPlayerSheet.qml", {objectName: "videoPlayer", source: file})
        playerPopup.open()
    }
    function capture() {
        isCapturing = true
        captureLoader.setSource("VideoCaptureSheet.qml", {objectName: "videoCapture"})
        capturePopup.open()
    }

    Popup {
        id: playerPopup
        objectName: "videoPlayerSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: parent ? Math.max(480, Math.min(900, parent.width - 40)) : 640
        height: parent ? Math.max(320, Math.min(640, parent.height - 40)) : 420
        padding: 0
        modal: true
        closePolicy: Popup.CloseOnEscape
        // Escape reaches the player, and typing never the composer behind it.
        focus: true
        onClosed: {
            sheets.playing = ""
            playerLoader.source = ""
        }
        contentItem: Loader {
            id: playerLoader
            Connections {
                target: playerLoader.item
                function onClose() { playerPopup.close() }
            }
        }
    }

    Popup {
        id: capturePopup
        objectName: "videoCaptureSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        padding: 0
        modal: true
        closePolicy: Popup.NoAutoClose
        focus: true
        onClosed: {
            sheets.isCapturing = false
            captureLoader.source = ""
        }
        contentItem: Loader {
            id: captureLoader
            Connections {
                target: captureLoader.item
                function onFertig(file) {
                    if (file.toString() !== "")
                        sheets.recorded(file)
                    capturePopup.close()
                }
            }
        }
    }
}
