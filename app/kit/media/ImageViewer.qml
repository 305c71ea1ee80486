import QtQuick
import QtQuick.Controls
import Tavrin.Kit

// One picture from a local file on a dark backdrop: zoom 1 to 6 by pinch,
// wheel or double click, panning only while zoomed; a copy can be saved or
// put on the clipboard.
Item {
    id: viewer

    required property url source
    // The name "Speichern unter…" offers; empty: the file's own.
    property string name

    signal close()

    implicitWidth: 520
    implicitHeight: 420

    readonly property alias zoom: zoomState
    readonly property int status: picture.status

    ViewerZoom {
        id: zoomState
    }

    Rectangle {
        objectName: "backdrop"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.92)
    }

    Item {
        id: stage
        anchors.fill: parent
        clip: true

        LocalPicture {
            id: picture
            objectName: "picture"
            width: stage.width
            height: stage.height
            source: viewer.source
            visible: status === LocalPicture.Ready
            transformOrigin: Item.Center
            scale: zoomState.zoom
            x: zoomState.offset.x
            y: zoomState.offset.y
            Behavior on scale {
                enabled: zoomState.animated
                NumberAnimation { duration: 250; easing.type: Easing.InOutQuad }
            }
            Behavior on x {
                enabled: zoomState.animated
                NumberAnimation { duration: 250; easing.type: Easing.InOutQuad }
            }
            Behavior on y {
                enabled: zoomState.animated
                NumberAnimation { duration: 250; easing.type: Easing.InOutQuad }
            }
        }

        PinchHandler {
            objectName: "pinch"
            target: null
            enabled: picture.status === LocalPicture.Ready
            onActiveScaleChanged: if (active) zoomState.pinchChanged(activeScale)
            onActiveChanged: if (!active) zoomState.pinchEnded()
        }
        DragHandler {
            objectName: "drag"
            target: null
            enabled: picture.status === LocalPicture.Ready
            dragThreshold: 10
            onTranslationChanged: if (active) zoomState.dragChanged(translation)
            onActiveChanged: if (!active) zoomState.dragEnded()
        }
        TapHandler {
            enabled: picture.status === LocalPicture.Ready
            onDoubleTapped: zoomState.doubleClicked()
        }
        WheelHandler {
            enabled: picture.status === LocalPicture.Ready
            onWheel: event => zoomState.wheel(event.angleDelta.y)
        }
    }

    PlainText {
        objectName: "errorText"
        anchors.centerIn: parent
        visible: picture.status === LocalPicture.Failed
        text: "Bild konnte nicht geladen werden."
        color: "white"
        font.pixelSize: TextStyles.body
    }

    BusyIndicator {
        objectName: "spinner"
        anchors.centerIn: parent
        visible: picture.status === LocalPicture.Loading
        running: visible
        palette.dark: "white"
    }

    // White text alone vanishes over a light picture: the buttons sit on a
    // dark bar of their own.
    Rectangle {
        objectName: "buttonBar"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 12
        width: buttons.implicitWidth + 24
        height: buttons.implicitHeight + 12
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.62)

        Row {
            id: buttons
            anchors.centerIn: parent
            spacing: 14

            PlainButton {
                objectName: "saveAs"
                anchors.verticalCenter: parent.verticalCenter
                text: "Speichern unter…"
                textColor: "white"
                onClicked: saveAs.open(viewer.source, viewer.name)
            }
            PlainButton {
                objectName: "copyPicture"
                anchors.verticalCenter: parent.verticalCenter
                text: "Bild kopieren"
                textColor: "white"
                enabled: picture.status === LocalPicture.Ready
                onClicked: picture.copyToClipboard()
            }
            SymbolButton {
                objectName: "closeButton"
                anchors.verticalCenter: parent.verticalCenter
                glyph: "×"
                filledCircle: true
                colour: Qt.rgba(1, 1, 1, 0.3)
                glyphSize: TextStyles.title2
                help: "Schließen"
                onClicked: viewer.close()
            }
        }
    }

    SaveAsDialog {
        id: saveAs
        dialogName: "saveDialog"
    }
}
