import QtQuick
import Tavrin.Kit

// The sheets the chat pane presents for its messages and its composer, and
// what the message menu's entries do. A sheet exists while its state is set
// and resets the state when it closes; sheets this build lacks are never
// offered (ChatModel.hasSheet).
Item {
    id: sheets

    required property var chatModel
    required property var session
    // How the pane opens an attachment; the thread sheet opens its own the same way.
    property var openAttachment: null

    // The state of each sheet: the message it is for, or whether it is open.
    property var threadRoot
    property var forwardSource
    property var emojiZiel
    property bool zeigeEmojiFuerEingabe: false
    property bool zeigtPlanung: false
    property bool zeigtGeplante: false
    property bool zeigtCloud: false

    readonly property bool canPickEmojiForDraft: chatModel.hasSheet("emojiForDraft")

    function runMenuAction(message, action, emoji) {
        switch (action) {
        case "react": chatModel.react(message.id, emoji); break
        case "moreEmoji": emojiZiel = message; break
        case "copy": Clipboard.putText(message.body || ""); break
        case "reply": chatModel.replyTo(message.id); break
        case "replyInThread": openThread(message.id); break
        case "forward": forwardSource = message; break
        case "cloudSave": chatModel.cloudSaveMessage(message.id); break
        case "pin": chatModel.pin(message.id); break
        case "edit": chatModel.startEdit(message.id); break
        case "delete": chatModel.deleteMessage(message.id); break
        case "retry": chatModel.retryFailed(message.id); break
        case "discard": chatModel.discardFailed(message.id); break
        }
    }

    function pickEmojiForDraft() { zeigeEmojiFuerEingabe = true }
    function openThread(messageId) { threadRoot = chatModel.messageRecord(messageId) }
    function openScheduleCompose() { zeigtPlanung = true }
    // Each opening loads the list anew; meanwhile the sheet shows what the model holds.
    function openScheduledList() {
        chatModel.loadScheduled()
        zeigtGeplante = true
    }
    function openCloudPicker() { zeigtCloud = true }

    // The open sheets, or null.
    readonly property var threadSheet: threadLoader.item ? threadLoader.item.sheet : null
    readonly property var forwardSheet: forwardLoader.item ? forwardLoader.item.sheet : null
    readonly property var emojiSheet: emojiLoader.item ? emojiLoader.item.sheet : null
    readonly property var scheduleComposeSheet: planungLoader.item ? planungLoader.item.sheet : null
    readonly property var scheduledListSheet: geplanteLoader.item ? geplanteLoader.item.sheet : null
    readonly property var cloudPickerSheet: cloudLoader.item ? cloudLoader.item.sheet : null

    // Each sheet sits in an item of the pane, so that it finds the window's
    // overlay as it is made.
    Loader {
        id: threadLoader
        active: sheets.threadRoot !== undefined
        sourceComponent: Item {
            readonly property alias sheet: threadSheet
            ThreadView {
                id: threadSheet
                rootRecord: sheets.threadRoot
                session: sheets.session
                cardPreviews: sheets.chatModel
                openAttachment: sheets.openAttachment
                onClosed: Qt.callLater(() => { sheets.threadRoot = undefined })
            }
        }
    }
    Loader {
        id: forwardLoader
        active: sheets.forwardSource !== undefined
        sourceComponent: Item {
            readonly property alias sheet: forwardSheet
            ForwardPicker {
                id: forwardSheet
                session: sheets.session
                messageId: sheets.forwardSource ? sheets.forwardSource.id : 0
                onClosed: Qt.callLater(() => { sheets.forwardSource = undefined })
            }
        }
    }
    Loader {
        id: emojiLoader
        active: sheets.emojiZiel !== undefined || sheets.zeigeEmojiFuerEingabe
        sourceComponent: Item {
            readonly property alias sheet: emojiSheet
            EmojiPicker {
                id: emojiSheet
                onPicked: emoji => {
                    if (sheets.emojiZiel !== undefined)
                        sheets.chatModel.react(sheets.emojiZiel.id, emoji)
                    else
                        sheets.chatModel.draft = sheets.chatModel.draft + emoji
                }
                onClosed: Qt.callLater(() => {
                    sheets.emojiZiel = undefined
                    sheets.zeigeEmojiFuerEingabe = false
                })
            }
        }
    }
    Loader {
        id: planungLoader
        active: sheets.zeigtPlanung
        sourceComponent: Item {
            readonly property alias sheet: planungSheet
            ScheduleComposeSheet {
                id: planungSheet
                objectName: "scheduleComposeSheet"
                chatModel: sheets.chatModel
                // Files uploaded for a message that was not scheduled stay behind.
                onClosed: Qt.callLater(() => {
                    sheets.chatModel.clearStaged()
                    sheets.zeigtPlanung = false
                })
            }
        }
    }
    Loader {
        id: geplanteLoader
        active: sheets.zeigtGeplante
        sourceComponent: Item {
            readonly property alias sheet: geplanteSheet
            ScheduledListView {
                id: geplanteSheet
                objectName: "scheduledListSheet"
                chatModel: sheets.chatModel
                onClosed: Qt.callLater(() => { sheets.zeigtGeplante = false })
            }
        }
    }
    // A fresh browser for every opening.
    Loader {
        id: cloudLoader
        active: sheets.zeigtCloud
        sourceComponent: Item {
            readonly property alias sheet: cloudSheet
            CloudPickerSheet {
                id: cloudSheet
                objectName: "cloudPickerSheet"
                session: sheets.session
                onKopie: (file, caption) => sheets.chatModel.cloudAttachFile(file, caption)
                onFreigabe: file => sheets.chatModel.cloudShare("file", file.id, file.name)
                onOrdnerFreigabe: folder => sheets.chatModel.cloudShare("folder", folder.id,
                                                                          folder.name)
                onClosed: Qt.callLater(() => { sheets.zeigtCloud = false })
            }
        }
    }
}
