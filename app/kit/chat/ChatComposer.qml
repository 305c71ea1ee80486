import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The composer row: the text field and the send button, with the attach menu
// and the emoji button for the owner to switch on once it can serve them.
// Return sends; Shift+Return breaks the line. The owner's microphone and the
// send button take turns: the microphone while nothing is typed, edited or
// waiting as a voice message.
Item {
    id: composer

    // The draft; the owner keeps it in step with its model in both directions.
    property alias draft: field.text
    // An own message is being edited: the send button saves it.
    property bool editing: false
    property bool uploading: false
    // A voice message is being recorded: nothing is typed or attached meanwhile.
    property bool recording: false
    // A recorded voice message waits to be sent or discarded.
    property bool voicePending: false
    property string placeholder: "Nachricht…"

    // Entries of the attach menu and the emoji button, each shown only while
    // its owner can serve it.
    property bool canAttachFiles: false
    property bool canCaptureVideo: false
    property bool cloudAvailable: false
    property bool canPickEmoji: false
    property bool canSchedule: false

    readonly property bool hasText: draft.trim().length > 0
    // A composer without a microphone (a thread's) keeps its send button.
    readonly property bool offersMicrophone: trailingSlot.children.length > 0 && !hasText
                                             && !editing && !voicePending
    // Buttons the owner puts before the send button (the microphone).
    default property alias trailing: trailingSlot.data

    signal send()
    // The draft changed to a text that is not empty.
    signal typing()
    signal chooseFile()
    signal captureVideo()
    signal openCloudPicker()
    signal pickEmoji()
    signal scheduleDraft()

    function submit() {
        if (hasText) send()
    }

    // Keyboard focus into the field; with toEnd, the cursor after the text.
    function focusDraft(toEnd) {
        if (toEnd) field.cursorPosition = field.length
        field.forceActiveFocus()
    }

    implicitHeight: row.implicitHeight + 20
    implicitWidth: 320

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8

        SymbolButton {
            id: attachButton
            objectName: "attachButton"
            Layout.alignment: Qt.AlignBottom
            visible: composer.canAttachFiles || composer.canCaptureVideo || composer.cloudAvailable
            enabled: !composer.uploading && !composer.recording
            glyph: "+"
            help: "Datei/Bild anhängen"
            onClicked: attachMenu.open()

            Menu {
                id: attachMenu
                objectName: "attachMenu"
                // Above the button, by the height it has once its entries are
                // laid out: the composer sits at the window's bottom edge.
                y: -height
                MenuItem {
                    objectName: "chooseFile"
                    visible: composer.canAttachFiles
                    height: visible ? implicitHeight : 0
                    text: "Datei auswählen …"
                    onTriggered: composer.chooseFile()
                }
                MenuItem {
                    objectName: "captureVideo"
                    visible: composer.canCaptureVideo
                    height: visible ? implicitHeight : 0
                    text: "Video aufnehmen …"
                    onTriggered: composer.captureVideo()
                }
                MenuSeparator {
                    visible: composer.cloudAvailable
                    height: visible ? implicitHeight : 0
                }
                MenuItem {
                    objectName: "openCloudPicker"
                    visible: composer.cloudAvailable
                    height: visible ? implicitHeight : 0
                    text: "Aus der File-Cloud …"
                    onTriggered: composer.openCloudPicker()
                }
            }
        }

        SymbolButton {
            objectName: "emojiButton"
            Layout.alignment: Qt.AlignBottom
            visible: composer.canPickEmoji
            enabled: !composer.recording
            glyph: "☺"
            help: "Emoji einfügen"
            onClicked: composer.pickEmoji()
        }

        Rectangle {
            id: frame
            objectName: "draftFrame"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignBottom
            // One to six lines, then the field scrolls.
            readonly property real lineHeight: fontMetrics.lineSpacing
            Layout.preferredHeight: Math.min(Math.max(field.implicitHeight, lineHeight + 16),
                                             6 * lineHeight + 16)
            radius: 10
            color: ChatStyle.textBackground
            border.width: 1
            border.color: ChatStyle.withAlpha(ChatStyle.secondary, 0.25)

            FontMetrics {
                id: fontMetrics
                font: field.font
            }

            ScrollView {
                id: scroller
                anchors.fill: parent
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                TextArea {
                    id: field
                    objectName: "draftField"
                    placeholderText: composer.placeholder
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    padding: 8
                    background: null
                    font.pixelSize: ChatStyle.body
                    color: ChatStyle.primary
                    selectByMouse: true
                    enabled: !composer.recording && !composer.voicePending
                    Accessible.name: "Nachricht"

                    onTextChanged: if (text.length > 0) composer.typing()

                    Keys.onPressed: event => {
                        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter) return
                        // Shift breaks the line; Return also confirms an input method's text.
                        if ((event.modifiers & Qt.ShiftModifier) || field.preeditText.length > 0) return
                        event.accepted = true
                        composer.submit()
                    }
                }
            }
        }

        BusyIndicator {
            objectName: "uploadSpinner"
            Layout.alignment: Qt.AlignBottom
            Layout.preferredWidth: 22
            Layout.preferredHeight: 22
            visible: composer.uploading
            running: visible
        }

        Row {
            id: trailingSlot
            Layout.alignment: Qt.AlignBottom
            visible: composer.offersMicrophone
            spacing: 8
        }

        SymbolButton {
            id: sendButton
            objectName: "sendButton"
            Layout.alignment: Qt.AlignBottom
            Layout.bottomMargin: 2
            visible: !composer.offersMicrophone
            enabled: composer.hasText
            filledCircle: true
            glyphSize: ChatStyle.title2
            glyph: composer.editing ? "✓" : "↑"
            help: composer.editing ? "Änderung speichern" : "Senden"
            onClicked: composer.submit()

            ContextMenuArea {
                enabled: composer.canSchedule && !composer.editing
                onTapped: laterMenu.popup()
            }
            Menu {
                id: laterMenu
                objectName: "laterMenu"
                MenuItem {
                    text: "Später senden…"
                    onTriggered: composer.scheduleDraft()
                }
            }
        }
    }
}
