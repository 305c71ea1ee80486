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

    // The state of each sheet: the message it is for, or whether it is open.
    property var threadRoot
    property var forwardSource
    property var emojiZiel
    property bool zeigeEmojiFuerEingabe: false

    readonly property bool canPickEmojiForDraft: chatModel.hasSheet("emojiForDraft")

    function runMenuAction(message, action, emoji) {
        switch (action) {
        case "react": chatModel.react(message.id, emoji); break
        case "moreEmoji": emojiZiel = message; break
        case "copy": Clipboard.putText(message.body || ""); break
        case "reply": chatModel.replyTo(message.id); break
        case "replyInThread": openThread(message.id); break
        case "forward": forwardSource = message; break
        case "pin": chatModel.pin(message.id); break
        case "edit": chatModel.startEdit(message.id); break
        case "delete": chatModel.deleteMessage(message.id); break
        case "retry": chatModel.retryFailed(message.id); break
        case "discard": chatModel.discardFailed(message.id); break
        }
    }

    function pickEmojiForDraft() { zeigeEmojiFuerEingabe = true }
    function openThread(messageId) { threadRoot = chatModel.messageRecord(messageId) }

    Loader {
        objectName: "threadSheetLoader"
        active: sheets.threadRoot !== undefined
        sourceComponent: ThreadView {
            objectName: "threadSheet"
            rootRecord: sheets.threadRoot
            session: sheets.session
            onClosed: Qt.callLater(() => { sheets.threadRoot = undefined })
        }
    }
    Loader {
        objectName: "forwardSheetLoader"
        active: sheets.forwardSource !== undefined
        sourceComponent: ForwardPicker {
            objectName: "forwardSheet"
            session: sheets.session
            messageId: sheets.forwardSource ? sheets.forwardSource.id : 0
            onClosed: Qt.callLater(() => { sheets.forwardSource = undefined })
        }
    }
    Loader {
        objectName: "emojiSheetLoader"
        active: sheets.emojiZiel !== undefined || sheets.zeigeEmojiFuerEingabe
        sourceComponent: EmojiPicker {
            objectName: "emojiSheet"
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
