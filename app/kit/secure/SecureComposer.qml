import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// The secure chat's input row: attach a file (sent encrypted), the draft,
// and the send button, or the microphone while the draft is empty. Return
// and Ctrl+Return send; Shift+Return breaks the line. Every send goes to the
// service, which decides whether it can go.
Item {
    id: composer

    // Null until the chat has started.
    required property E2EChatService service
    required property VoiceRecorder recorder
    // A recorded voice message waiting in the preview.
    property bool voicePending: false
    // The draft holds more than white space and line breaks.
    property bool hasText: false

    readonly property bool sending: service !== null && service.sending
    readonly property bool recording: recorder.isRecording

    // The microphone handed over a recording.
    signal voiceRecorded(url url, var waveform, real duration)
    signal microphoneFailed(string text)

    // Keyboard focus into the draft.
    function focusDraft() {
        field.forceActiveFocus()
    }

    implicitHeight: row.implicitHeight + 16
    implicitWidth: 320

    RowLayout {
        id: row
        x: 12
        y: 8
        width: composer.width - 24
        spacing: 8

        SymbolButton {
            objectName: "secureAttachButton"
            Layout.alignment: Qt.AlignBottom
            enabled: !composer.sending && !composer.recording && !composer.voicePending
            glyph: "📎"
            glyphSize: ChatStyle.title3
            help: "Datei verschlüsselt anhängen"
            onClicked: importer.open()
        }

        Rectangle {
            objectName: "secureDraftFrame"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignBottom
            // One to four lines, then the field scrolls.
            readonly property real lineHeight: fontMetrics.lineSpacing
            Layout.preferredHeight: Math.min(Math.max(field.implicitHeight, lineHeight + 12),
                                             4 * lineHeight + 12)
            radius: 6
            color: ChatStyle.textBackground
            border.width: 1
            border.color: ChatStyle.withAlpha(ChatStyle.secondary, 0.35)
            opacity: field.enabled ? 1 : 0.5

            FontMetrics {
                id: fontMetrics
                font: field.font
            }

            ScrollView {
                anchors.fill: parent
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                TextArea {
                    id: field
                    objectName: "secureDraftField"
                    enabled: !composer.recording && !composer.voicePending
                    placeholderText: "Verschlüsselt…"
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    padding: 6
                    background: null
                    font.pixelSize: ChatStyle.body
                    color: ChatStyle.primary
                    selectByMouse: true
                    Accessible.name: "Verschlüsselte Nachricht"
                    // In step with the service's draft both ways; the service
                    // clears it when a send takes it.
                    onTextChanged: if (composer.service && text !== composer.service.draft) composer.service.draft = text
                    Connections {
                        target: composer.service
                        function onDraftChanged() {
                            if (field.text !== composer.service.draft) field.text = composer.service.draft
                        }
                    }
                    // A service may come with a draft already (a text given
                    // back after the session's end, a chat kept open).
                    Connections {
                        target: composer
                        function onServiceChanged() {
                            if (composer.service && field.text !== composer.service.draft)
                                field.text = composer.service.draft
                        }
                    }
                    Component.onCompleted: if (composer.service) field.text = composer.service.draft

                    Keys.onPressed: event => {
                        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter) return
                        if ((event.modifiers & Qt.ShiftModifier) || field.preeditText.length > 0) return
                        event.accepted = true
                        if (composer.service) composer.service.send()
                    }
                }
            }
        }

        Item {
            objectName: "secureSendButton"
            Layout.alignment: Qt.AlignBottom
            Layout.preferredWidth: 30
            Layout.preferredHeight: 30
            visible: composer.hasText || composer.voicePending
            enabled: composer.hasText && !composer.sending

            BusyIndicator {
                objectName: "secureSendSpinner"
                anchors.fill: parent
                visible: composer.sending
                running: visible
            }
            SymbolButton {
                id: sendButton
                anchors.centerIn: parent
                visible: !composer.sending
                filledCircle: true
                glyphSize: ChatStyle.title2
                glyph: "➤"
                help: "Senden"
                onClicked: composer.service.send()
            }
        }

        ComposerMicButton {
            Layout.alignment: Qt.AlignBottom
            visible: !composer.hasText && !composer.voicePending
            recorder: composer.recorder
            onCommitted: (url, waveform, duration) => composer.voiceRecorded(url, waveform, duration)
            onFailed: text => composer.microphoneFailed(text)
        }
    }

    Shortcut {
        sequence: "Ctrl+Return"
        enabled: composer.hasText && !composer.sending
        onActivated: composer.service.send()
    }

    AttachmentFileDialog {
        id: importer
        dialogName: "secureImporter"
        title: "Datei verschlüsselt anhängen"
        onAccepted: file => {
            if (file.toString() !== "")
                composer.service.sendFile(file)
        }
    }
}
