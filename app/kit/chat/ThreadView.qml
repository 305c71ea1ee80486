import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// The sheet of one thread: title row, the root message, the replies, the
// model's error line and a composer for a reply with the switch that also
// posts it into the channel. Loads each time it is shown.
SheetPopup {
    id: sheet

    // The root as ChatModel.messageRecord gives it.
    required property var rootRecord
    required property var session
    // Keeps the thumbnails of cloud cards (the chat's model: a thread shares
    // its chat's); null: the cards offer no preview.
    property var cardPreviews: null
    // Opens an attachment as the chat does (viewer, player or desktop);
    // null: attachments do not open.
    property var openAttachment: null

    readonly property alias model: threadModel

    width: Math.max(420, Math.min(520, parent ? parent.width - 40 : 420))
    height: Math.max(480, Math.min(680, parent ? parent.height - 40 : 480))

    ThreadModel {
        id: threadModel
        session: sheet.session
        rootRecord: sheet.rootRecord
    }

    onOpened: {
        threadModel.load()
        // A thread is opened to answer in it.
        composer.focusDraft(false)
    }

    function attachmentOpened(attachment) {
        if (openAttachment)
            openAttachment(attachment)
    }

    function menuFor(message) {
        threadMenu.show(message, threadModel.menuEntries(message.id))
    }

    MessageMenu {
        id: threadMenu
        objectName: "threadMenu"
        onChosen: (message, action, emoji) => {
            switch (action) {
            case "react": threadModel.react(message.id, emoji); break
            case "copy": Clipboard.putText(message.body || ""); break
            case "delete": threadModel.deleteMessage(message.id); break
            }
        }
    }

    // A bubble of the sheet with its menu; inline, so it sees nothing of the
    // sheet but what it is given.
    component ThreadBubble: Item {
        id: holder
        required property var message
        required property var thread
        property var previews: null
        signal menuRequested()
        signal attachmentOpened(var attachment)

        implicitHeight: bubble.implicitHeight
        MessageBubble {
            id: bubble
            objectName: "bubble_" + holder.message.id
            width: parent.width
            message: holder.message
            isOwn: holder.message.userId === holder.thread.currentUserId
            currentUserId: holder.thread.currentUserId
            baseURL: holder.thread.baseURL
            // Pictures, voice and video load through the session, as in the chat.
            session: holder.thread.session
            onOpenAttachment: attachment => holder.attachmentOpened(attachment)
            showsHeader: true
            deliveryState: "none"
            verfuegbareBreite: holder.width
            onToggleReaction: emoji => holder.thread.react(holder.message.id, emoji)
            kartenVorschau: {
                if (!holder.previews || !bubble.cloudCard) return undefined
                holder.previews.kartenVorschauStand
                return holder.previews.kartenVorschau(bubble.cloudCard.itemId)
            }
            kannKartenVorschauLaden: holder.previews !== null
            onLadeKartenVorschau: holder.previews.ladeKartenVorschau(bubble.cloudCard.itemId)
        }
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: holder.menuRequested()
        }
    }

    contentItem: ColumnLayout {
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            PlainText {
                text: "Thread"
                font.pixelSize: ChatStyle.headline
                font.bold: true
                color: ChatStyle.primary
            }
            Item { Layout.fillWidth: true }
            PlainButton {
                objectName: "threadDone"
                text: "Fertig"
                onClicked: sheet.close()
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            ListView {
                id: replyList
                objectName: "replyList"
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                topMargin: 12
                bottomMargin: 12
                spacing: 6
                model: threadModel.replies
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AsNeeded
                }

                header: Column {
                    width: replyList.width
                    ThreadBubble {
                        objectName: "rootBubble"
                        width: parent.width
                        message: threadModel.root
                        thread: threadModel
                        previews: sheet.cardPreviews
                        onMenuRequested: sheet.menuFor(threadModel.root)
                        onAttachmentOpened: attachment => sheet.attachmentOpened(attachment)
                    }
                    Item {
                        width: parent.width
                        height: 9
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width
                            height: 1
                            color: ChatStyle.withAlpha(ChatStyle.secondary, 0.25)
                        }
                    }
                    Item {
                        width: 1
                        height: 6
                    }
                    ChatLoadNotice {
                        objectName: "threadLoadNotice"
                        title: "Antworten konnten nicht geladen werden."
                        width: parent.width
                        visible: threadModel.loadFailed
                        height: visible ? implicitHeight : 0
                        connected: sheet.session ? sheet.session.wsConnected : false
                        loading: threadModel.isLoading
                        onRetry: threadModel.load()
                    }
                }

                delegate: ThreadBubble {
                    required property var model
                    width: replyList.width
                    message: model
                    thread: threadModel
                    previews: sheet.cardPreviews
                    onMenuRequested: sheet.menuFor(threadModel.replies.get(threadModel.replies.indexOfId(model.id)))
                    onAttachmentOpened: attachment => sheet.attachmentOpened(attachment)
                }
            }

            BusyIndicator {
                objectName: "threadSpinner"
                anchors.horizontalCenter: parent.horizontalCenter
                y: replyList.headerItem ? Math.min(parent.height - height,
                                                  replyList.headerItem.height + 24) : 0
                visible: threadModel.isLoading && threadModel.replies.count === 0
                         && !threadModel.loadFailed
                running: visible
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: ChatStyle.withAlpha(ChatStyle.secondary, 0.25)
        }

        ChatErrorBanner {
            objectName: "threadError"
            Layout.fillWidth: true
            visible: threadModel.hasErrorMessage
            Layout.preferredHeight: visible ? implicitHeight : 0
            text: threadModel.errorMessage
            onDismiss: threadModel.clearErrorMessage()
        }

        Switch {
            id: alsoToChannel
            objectName: "alsoToChannel"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 10
            text: "Auch im Kanal posten"
            font.pixelSize: ChatStyle.caption
            checked: threadModel.alsoToChannel
            onToggled: threadModel.alsoToChannel = checked
        }

        ChatComposer {
            id: composer
            objectName: "threadComposer"
            Layout.fillWidth: true
            Layout.topMargin: -6
            placeholder: "Im Thread antworten…"
            onDraftChanged: threadModel.draft = draft
            onSend: threadModel.send()

            Binding {
                target: composer
                property: "draft"
                value: threadModel.draft
            }
        }
    }
}
