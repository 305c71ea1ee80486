import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// The secure chat of a direct conversation: a fixed header, and below it one
// of four bodies by the chat's phase: keys being set up, a partner without a
// device, an error with "Neu versuchen", or the chat itself with its hint
// and upload banners, the voice row and the composer.
Item {
    id: window

    required property SecureChatModel chat

    readonly property E2EChatService service: chat.service
    readonly property string phase: service ? service.phase : "bootstrapping"
    property bool showSafetyNumber: false
    // A recorded voice message waiting in the preview: {url, waveform, duration}.
    property var pendingVoice: undefined
    readonly property bool voicePending: pendingVoice !== undefined

    signal done()
    signal showImage(url file, string name)
    signal showVideo(url file)
    signal confirmOpening(url file, string name)

    objectName: "secureChatView"
    implicitWidth: 520
    implicitHeight: 640

    VoiceRecorder {
        id: voiceRecorder
    }

    // Shown: the chat starts (made on the first start); gone: its polling stops.
    Component.onCompleted: {
        chat.start()
        if (phase === "ready")
            Qt.callLater(focusComposer)
    }
    // The user types next, once there is a chat to type in.
    onPhaseChanged: if (phase === "ready") Qt.callLater(focusComposer)
    function focusComposer() {
        if (phase === "ready")
            secureComposer.focusDraft()
    }
    Component.onDestruction: if (chat) chat.stop()

    Connections {
        target: window.chat
        function onZeigeBild(file, name) { window.showImage(file, name) }
        function onZeigeVideo(file) { window.showVideo(file) }
        function onBestaetigungNoetig(file, name) { window.confirmOpening(file, name) }
    }

    Rectangle {
        anchors.fill: parent
        color: ChatStyle.textBackground
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            objectName: "secureHeader"
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 8

            SymbolIcon {
                name: "lock.fill"
                color: ChatStyle.accent
                pointSize: ChatStyle.headline
            }
            PlainLabel {
                text: "Sicherer Chat (E2E)"
                font.pixelSize: ChatStyle.headline
                font.bold: true
            }
            Item { Layout.fillWidth: true }
            AbstractButton {
                id: verifyButton
                objectName: "verifyButton"
                implicitWidth: 26
                implicitHeight: 26
                enabled: window.phase === "ready"
                opacity: enabled ? (pressed ? 0.6 : 1) : 0.35
                focusPolicy: Qt.NoFocus
                hoverEnabled: true
                Accessible.name: "Identität verifizieren"
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: "Identität verifizieren"
                contentItem: SymbolIcon {
                    name: "checkmark.shield.fill"
                    color: ChatStyle.accent
                    pointSize: ChatStyle.title3
                }
                onClicked: window.showSafetyNumber = true
            }
            PlainButton {
                objectName: "doneButton"
                text: "Fertig"
                onClicked: window.done()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: ChatStyle.withAlpha(ChatStyle.secondary, 0.2)
        }

        // ---- the bodies by phase ----

        ColumnLayout {
            objectName: "bootstrappingBody"
            visible: window.phase === "bootstrapping"
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 12
            Item { Layout.fillHeight: true }
            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                running: parent.visible
            }
            PlainLabel {
                Layout.alignment: Qt.AlignHCenter
                text: "E2E-Schlüssel werden initialisiert…"
                color: ChatStyle.secondary
            }
            Item { Layout.fillHeight: true }
        }

        Item {
            objectName: "noAccountBody"
            visible: window.phase === "partnerHasNoAccount"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Column {
                anchors.centerIn: parent
                width: parent.width - 80
                spacing: 12
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 64
                    height: 64
                    radius: 32
                    color: "transparent"
                    border.width: 3
                    border.color: ChatStyle.secondary
                    PlainText {
                        anchors.centerIn: parent
                        text: "?"
                        font.pixelSize: 34
                        font.bold: true
                        color: ChatStyle.secondary
                    }
                }
                PlainLabel {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "Dein Gegenüber hat noch kein E2E-Gerät registriert."
                }
                PlainLabel {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "Sobald er die App auf seinem Gerät öffnet, kannst du verschlüsselt schreiben."
                    font.pixelSize: ChatStyle.callout
                    color: ChatStyle.secondary
                }
            }
        }

        Item {
            objectName: "errorBody"
            visible: window.phase === "error"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Column {
                anchors.centerIn: parent
                width: parent.width - 80
                spacing: 12
                PlainText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "⚠"
                    font.pixelSize: 44
                    color: ChatStyle.orange
                }
                Label {
                    objectName: "errorText"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: window.service ? window.service.phaseText : ""
                    font.pixelSize: ChatStyle.callout
                }
                Button {
                    objectName: "retryButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Neu versuchen"
                    onClicked: window.chat.start()
                }
            }
        }

        // ---- the chat ----

        ColumnLayout {
            objectName: "chatBody"
            visible: window.phase === "ready"
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 8

            ListView {
                id: timeline
                objectName: "secureTimeline"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: 6
                topMargin: 8
                bottomMargin: 4
                model: window.chat
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

                // The bottom edge of the rows, measured from the top of the
                // visible area.
                readonly property real unterkante: originY + contentHeight - contentY
                onUnterkanteChanged: window.chat.unterkanteGemessen(unterkante)
                onHeightChanged: window.chat.sichtHoeheGemessen(height)

                function ansEnde() {
                    if (count === 0) return
                    positionViewAtEnd()
                    // Rows not made yet were reckoned; land again once they are.
                    Qt.callLater(() => { if (count > 0) positionViewAtEnd() })
                }

                Connections {
                    target: window.chat
                    function onZumEnde() { timeline.ansEnde() }
                }

                delegate: Item {
                    id: row
                    required property int index
                    required property var model
                    width: timeline.width
                    height: bubble.height

                    SecureBubble {
                        id: bubble
                        x: row.model.isMine ? row.width - 12 - width : 12
                        maxWidth: row.width - 24 - 60
                        kind: row.model.kind
                        isMine: row.model.isMine
                        text: row.model.text
                        filename: row.model.filename
                        localUrl: row.model.localUrl
                        waveform: row.model.waveform
                        durationSecs: row.model.durationSecs
                        posterUrl: row.model.posterUrl
                        badge: row.model.badge
                        voiceKey: row.model.voiceKey
                        onOpenFile: window.chat.oeffne(row.index)
                        onOpenVideo: window.chat.oeffne(row.index)
                    }
                }
            }

            Rectangle {
                objectName: "hintBanner"
                visible: window.service !== null && window.service.hasHinweis
                Layout.fillWidth: true
                implicitHeight: hintRow.implicitHeight + 12
                color: ChatStyle.withAlpha(ChatStyle.orange, 0.12)
                RowLayout {
                    id: hintRow
                    x: 12
                    y: 6
                    width: parent.width - 24
                    spacing: 8
                    PlainText {
                        text: "⚠"
                        color: ChatStyle.orange
                        font.pixelSize: ChatStyle.body
                    }
                    Label {
                        objectName: "hintText"
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        Layout.preferredHeight: contentHeight
                        textFormat: Text.PlainText
                        text: window.service ? window.service.hinweis : ""
                        font.pixelSize: ChatStyle.caption
                    }
                    SymbolButton {
                        objectName: "hintClose"
                        glyph: "✕"
                        colour: ChatStyle.secondary
                        glyphSize: ChatStyle.body
                        help: "Hinweis schließen"
                        onClicked: window.service.hinweisSchliessen()
                    }
                }
            }

            RowLayout {
                objectName: "uploadBanner"
                visible: window.service !== null && window.service.uploadHinweis !== ""
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                spacing: 8
                BusyIndicator {
                    Layout.preferredWidth: 18
                    Layout.preferredHeight: 18
                    running: parent.visible
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: window.service ? window.service.uploadHinweis : ""
                    font.pixelSize: ChatStyle.caption
                    color: ChatStyle.secondary
                }
            }

            RecordingOverlay {
                visible: voiceRecorder.isRecording
                Layout.fillWidth: true
                Layout.leftMargin: 10
                Layout.rightMargin: 10
                Layout.bottomMargin: 4
                recorder: voiceRecorder
                isLocked: false
                onCancel: voiceRecorder.cancel()
                // The microphone button hands the recording over.
                onStop: voiceRecorder.stopRecording()
            }

            VoicePreviewBubble {
                visible: !voiceRecorder.isRecording && window.voicePending
                Layout.fillWidth: true
                Layout.leftMargin: 10
                Layout.rightMargin: 10
                Layout.bottomMargin: 4
                url: window.voicePending ? window.pendingVoice.url : ""
                waveform: window.voicePending ? window.pendingVoice.waveform : new ArrayBuffer(0)
                duration: window.voicePending ? window.pendingVoice.duration : 0
                // A plain-text recording: nothing of it stays behind.
                onDiscard: {
                    voiceRecorder.discardRecording()
                    window.pendingVoice = undefined
                }
                onSend: {
                    const voice = window.pendingVoice
                    voiceRecorder.releaseRecording()
                    window.service.sendVoice(voice.url, voice.waveform, voice.duration)
                    window.pendingVoice = undefined
                }
            }

            SecureComposer {
                id: secureComposer
                objectName: "secureComposer"
                Layout.fillWidth: true
                service: window.service
                recorder: voiceRecorder
                voicePending: window.voicePending
                hasText: window.chat.draftHasText
                onVoiceRecorded: (url, waveform, duration) => {
                    window.pendingVoice = { url: url, waveform: waveform, duration: duration }
                }
                onMicrophoneFailed: text => window.chat.mikrofonFehler(text)
            }
        }
    }

    // ---- the safety numbers ----

    Popup {
        id: safetySheet
        objectName: "safetySheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 0
        closePolicy: Popup.CloseOnEscape
        visible: window.showSafetyNumber
        onClosed: window.showSafetyNumber = false
        contentItem: Loader {
            active: window.showSafetyNumber && window.service !== null
            sourceComponent: SafetyNumberSheet {
                objectName: "safetyNumberSheet"
                service: window.service
                onDismissed: window.showSafetyNumber = false
            }
        }
    }
}
