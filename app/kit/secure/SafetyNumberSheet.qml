import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// Verifying the partner's end-to-end identity: one safety number per device
// of the partner, each in a field the user can select and copy. The sheet
// loads its numbers each time it is shown and changes nothing of the chat.
Pane {
    id: sheet

    required property E2EChatService service
    signal dismissed()

    implicitWidth: 380
    implicitHeight: 280
    padding: 16

    SafetyNumberModel {
        id: numbers
        service: sheet.service
    }

    Component.onCompleted: numbers.load()

    ColumnLayout {
        anchors.fill: parent
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            SymbolIcon {
                name: "checkmark.shield.fill"
                color: sheet.palette.windowText
                pointSize: TextStyles.title3
            }
            PlainLabel {
                text: "Identität verifizieren"
                font.pixelSize: TextStyles.body
                font.bold: true
            }
            Item { Layout.fillWidth: true }
            PlainButton {
                text: "Schließen"
                onClicked: sheet.dismissed()
            }
        }

        PlainLabel {
            Layout.fillWidth: true
            text: "Vergleich die Zahl unten mit dem, was dein Gegenüber sieht. Stimmen alle Gruppen überein, ist der Chat sicher gegen MITM."
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            font.pixelSize: TextStyles.callout
            color: TextStyles.secondary(sheet.palette.windowText)
        }

        BusyIndicator {
            objectName: "laden"
            Layout.alignment: Qt.AlignHCenter
            visible: numbers.loading
            running: visible
        }

        PlainLabel {
            objectName: "fehler"
            Layout.fillWidth: true
            visible: !numbers.loading && numbers.hasErrorMessage
            text: numbers.errorMessage
            wrapMode: Text.Wrap
            color: TextStyles.red
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !numbers.loading && !numbers.hasErrorMessage && numbers.entries.length > 0
            contentWidth: availableWidth

            Column {
                width: parent.width
                Repeater {
                    model: numbers.entries
                    delegate: Column {
                        required property var modelData
                        width: parent.width
                        topPadding: 4
                        bottomPadding: 4
                        spacing: 4

                        PlainLabel {
                            text: modelData.deviceLabel
                            font.pixelSize: TextStyles.footnote
                            color: TextStyles.secondary(sheet.palette.windowText)
                        }
                        TextEdit {
                            textFormat: TextEdit.PlainText
                            objectName: "sicherheitsnummer"
                            width: parent.width
                            text: modelData.safetyNumber
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.Wrap
                            font.family: "monospace"
                            font.pixelSize: TextStyles.title3
                            color: sheet.palette.windowText
                            selectionColor: sheet.palette.highlight
                            selectedTextColor: sheet.palette.highlightedText
                        }
                    }
                }
            }
        }

        PlainLabel {
            objectName: "keinGeraet"
            visible: !numbers.loading && !numbers.hasErrorMessage && numbers.entries.length === 0
            text: "Empfänger hat (noch) kein E2E-Gerät."
            color: TextStyles.secondary(sheet.palette.windowText)
        }

        Item {
            Layout.fillHeight: true
            visible: !numbers.loading && (numbers.hasErrorMessage || numbers.entries.length === 0)
        }
    }
}
