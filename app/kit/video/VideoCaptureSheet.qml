import QtQuick
import QtQuick.Controls
import QtMultimedia
import Tavrin.Kit

// Records one video message: the live picture, "Abbrechen", the running time
// in red and the record/stop button, and the recorder's error line. `fertig`
// hands over the finished file, or an empty address; the presenter closes
// the sheet there. Each sheet drives a recorder of its own.
Item {
    id: sheet

    property VideoRecorder rekorder: eigenerRekorder
    signal fertig(url file)

    implicitWidth: 560
    implicitHeight: content.implicitHeight

    VideoRecorder {
        id: eigenerRekorder
    }

    Connections {
        target: sheet.rekorder
        function onFertig(file) {
            sheet.rekorder.beenden()
            sheet.fertig(file)
        }
    }

    Component.onCompleted: {
        rekorder.videoSink = preview.videoSink
        rekorder.vorbereiten()
    }
    Component.onDestruction: rekorder.beenden()

    Column {
        id: content
        width: parent.width
        spacing: 0

        Rectangle {
            objectName: "preview"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 560
            height: 315
            color: "black"
            clip: true
            VideoOutput {
                id: preview
                anchors.fill: parent
                fillMode: VideoOutput.PreserveAspectCrop
            }
        }

        Item {
            width: parent.width
            height: controlRow.implicitHeight + 24

            Row {
                id: controlRow
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 16

                Button {
                    id: cancelButton
                    objectName: "abbrechen"
                    anchors.verticalCenter: parent.verticalCenter
                    flat: true
                    text: "Abbrechen"
                    onClicked: {
                        sheet.rekorder.beenden()
                        sheet.fertig("")
                    }
                }

                Item {
                    height: 1
                    width: Math.max(0, controlRow.width - cancelButton.width - recordButton.width
                                    - (time.visible ? time.width + controlRow.spacing : 0)
                                    - 2 * controlRow.spacing)
                }

                PlainText {
                    id: time
                    objectName: "aufnahmeZeit"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: sheet.rekorder.laeuft
                    text: VoiceTexts.duration(sheet.rekorder.sekunden)
                    font.pixelSize: ChatStyle.body
                    font.family: "monospace"
                    color: ChatStyle.failure
                }

                // A red ring to record, a red disc with a white square to stop.
                AbstractButton {
                    id: recordButton
                    objectName: "aufnahmeKnopf"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 34
                    height: 34
                    enabled: !sheet.rekorder.hatFehler
                    opacity: enabled ? 1 : 0.4
                    Accessible.name: sheet.rekorder.laeuft ? "Aufnahme beenden" : "Aufnehmen"
                    onClicked: sheet.rekorder.laeuft ? sheet.rekorder.stoppen() : sheet.rekorder.starten()
                    contentItem: Item {}
                    background: Rectangle {
                        radius: 17
                        color: sheet.rekorder.laeuft ? ChatStyle.failure : "transparent"
                        border.width: sheet.rekorder.laeuft ? 0 : 3
                        border.color: ChatStyle.failure
                        Rectangle {
                            anchors.centerIn: parent
                            width: sheet.rekorder.laeuft ? 12 : 20
                            height: width
                            radius: sheet.rekorder.laeuft ? 2 : 10
                            color: sheet.rekorder.laeuft ? "white" : ChatStyle.failure
                        }
                    }
                }
            }
        }

        PlainText {
            objectName: "fehlerZeile"
            visible: sheet.rekorder.hatFehler
            width: parent.width - 24
            x: 12
            bottomPadding: 8
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            text: sheet.rekorder.fehler
            font.pixelSize: ChatStyle.caption
            color: ChatStyle.failure
        }
    }
}
