import QtQuick
import Tavrin.Kit

// One message of the timeline, without state of its own: everything it shows
// comes from `message` (the timeline's role values: the message record's
// fields plus isOwn, isPending, isFailed and tick) and the properties below;
// every action is a signal for the owner.
Item {
    id: bubble

    required property var message
    property bool isOwn: message.isOwn === true
    // The signed-in user, to mark the user's own reactions.
    property var currentUserId
    property string baseURL: ""
    property var authToken
    // Pictures load through the session's picture loader.
    property var session: null
    // Show the sender's name above someone else's message.
    property bool showsHeader: false
    // The quoted message: { messageId, userName, body }, or undefined.
    property var replyPreview
    // "none", "sent", "delivered" or "read"; only own messages show it.
    property string deliveryState: message.tick ?? "none"
    property bool istVerschluesselterChat: false
    // The cloud card's thumbnail (a picture) once loaded, else undefined;
    // "Vorschau laden" is offered when the owner can load it.
    property var kartenVorschau
    property bool kannKartenVorschauLaden: false
    // Width of the timeline row; 0 while it is not known.
    property real verfuegbareBreite: 0

    signal toggleReaction(string emoji)
    signal openThread()
    signal tapReply(var messageId)
    signal openAttachment(var attachment)
    signal ladeKartenVorschau()

    readonly property bool deleted: message.isDeleted === true
    // Each list and the card read once per message: every read of a list role
    // makes a new script array.
    readonly property var reactions: message.reactions || []
    readonly property var attachments: deleted ? [] : (message.attachments || [])
    readonly property var cloudCard: deleted ? undefined : (message.cloudCard ?? undefined)
    readonly property real farSideSpace: verfuegbareBreite > 0
                                         ? Math.max(0.25 * verfuegbareBreite, 52) : 60
    readonly property real maxBubbleWidth: Math.max(40, width - farSideSpace - 6)
    readonly property color onBubble: isOwn ? ChatStyle.white : ChatStyle.primary
    readonly property color quietOnBubble: isOwn ? ChatStyle.quietOnAccent : ChatStyle.secondary

    // The attachment's kind by its MIME type and waveform, as the core decides it.
    function attachmentKind(attachment) {
        return MediaRules.attachmentKind(attachment.mimeType || "", attachment.waveform)
    }
    function kindLabel(kind) {
        switch (kind) {
        case "image": return "Bild"
        case "voice": return "Sprachnachricht"
        case "video": return "Video"
        default: return "Datei"
        }
    }
    function attachmentName(attachment) {
        return attachment.originalName ? attachment.originalName : (attachment.filename || "")
    }

    // The owner gives the width (the row's); the height follows the content.
    // Parts are stacked by bindings, not by Column and Row: a positioner sizes
    // itself only at the next polish, so a reused row would first report a
    // stale height and the list would lay itself out again. Each part's y is
    // the previous part's end (its y when it is absent), 3 apart.
    implicitHeight: messageColumn.height

    Item {
        id: messageColumn
        objectName: "messageColumn"
        x: bubble.isOwn ? bubble.width - width : 0
        // A loader keeps its last item's size once it lets the item go.
        width: Math.max(pinLoader.active ? pinLoader.width : 0, body.width,
                        reactionsLoader.active ? reactionsLoader.width : 0,
                        threadLineLoader.active ? threadLineLoader.width : 0)
        height: threadLineLoader.active ? threadLineLoader.y + threadLineLoader.height
              : reactionsLoader.active ? reactionsLoader.y + reactionsLoader.height
              : body.y + body.height

        // Parts most messages lack are made only for those that have them; an
        // absent part's place does not follow the widths of the others.
        Loader {
            id: pinLoader
            active: bubble.message.isPinned === true
            visible: active
            x: active && bubble.isOwn ? messageColumn.width - width : 0
            sourceComponent: Item {
                objectName: "pinMark"
                implicitWidth: pinText.x + pinText.width
                implicitHeight: Math.max(11, pinText.height)
                PinGlyph {
                    anchors.verticalCenter: parent.verticalCenter
                }
                PlainText {
                    id: pinText
                    x: 11
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Angepinnt"
                    font.pixelSize: ChatStyle.caption2
                    color: ChatStyle.orange
                }
            }
        }

        Rectangle {
            id: body
            objectName: "bubble"
            x: bubble.isOwn ? messageColumn.width - width : 0
            y: pinLoader.active ? pinLoader.height + 3 : 0
            width: content.width + 20
            height: content.height + 12
            radius: 14
            color: bubble.isOwn ? ChatStyle.accent : ChatStyle.otherBubble

            Item {
                id: content
                x: 10
                y: 6
                width: Math.max(senderLoader.active ? senderLoader.width : 0,
                                replyLoader.active ? replyLoader.width : 0,
                                attachmentsLoader.active ? attachmentsLoader.width : 0,
                                cardLoader.active ? cardLoader.width : 0,
                                bodyText.showsBody ? bodyText.shownWidth : 0, footer.width)
                height: footer.y + footer.height

                Loader {
                    id: senderLoader
                    active: !bubble.isOwn && bubble.showsHeader
                    visible: active
                    sourceComponent: PlainText {
                        objectName: "senderName"
                        width: Math.min(implicitWidth, bubble.maxBubbleWidth - 20)
                        elide: Text.ElideRight
                        text: bubble.message.userName || ""
                        font.pixelSize: ChatStyle.caption2
                        font.bold: true
                        color: ChatStyle.accent
                    }
                }

                Loader {
                    id: replyLoader
                    objectName: "replyQuoteLoader"
                    active: bubble.replyPreview !== undefined && bubble.replyPreview !== null
                    visible: active
                    x: active && bubble.isOwn ? content.width - width : 0
                    y: senderLoader.active ? senderLoader.height + 3 : 0
                    sourceComponent: ReplyQuote {}
                }

                Loader {
                    id: attachmentsLoader
                    active: bubble.attachments.length > 0
                    visible: active
                    x: active && bubble.isOwn ? content.width - width : 0
                    y: replyLoader.active ? replyLoader.y + replyLoader.height + 3 : replyLoader.y
                    sourceComponent: Column {
                        spacing: 3
                        // Counted, not the list itself: a new list (a reused
                        // row's next message) would make every row again.
                        Repeater {
                            model: bubble.attachments.length
                            delegate: AttachmentRow {}
                        }
                        // Sized now rather than at the next polish (see above).
                        Component.onCompleted: forceLayout()
                    }
                }

                Loader {
                    id: cardLoader
                    objectName: "cloudCardLoader"
                    active: bubble.cloudCard !== undefined
                    visible: active
                    x: active && bubble.isOwn ? content.width - width : 0
                    y: attachmentsLoader.active ? attachmentsLoader.y + attachmentsLoader.height + 3
                                                : attachmentsLoader.y
                    sourceComponent: CloudCardView {
                        width: Math.min(implicitWidth, 300, bubble.maxBubbleWidth - 20)
                        karte: bubble.cloudCard
                        verschluesselt: bubble.istVerschluesselterChat
                        aufEigenerBlase: bubble.isOwn
                        vorschau: bubble.kartenVorschau
                        kannVorschauLaden: bubble.kannKartenVorschauLaden
                        onVorschauLaden: bubble.ladeKartenVorschau()
                    }
                }

                // Plain text; a TextEdit for selecting and copying is laid
                // over it only while the pointer is on it: an edit in every
                // row would cost each scrolled frame. The text is laid out at
                // the widest width a body may take, the same in every row, and
                // shows as wide as it needs: a width that followed the text
                // would lay a reused row's new text out again (at first
                // wrapped into the previous message's width).
                Text {
                    id: bodyText
                    objectName: "bodyText"
                    readonly property bool showsBody: bubble.deleted
                        || (bubble.message.body !== undefined && bubble.message.body.length > 0
                            && bubble.cloudCard === undefined)
                    readonly property real shownWidth: Math.min(implicitWidth, width)
                    // Where the shown text starts: right-to-left text aligns
                    // itself to the right.
                    readonly property real shownX: effectiveHorizontalAlignment === Text.AlignRight
                                                   ? width - shownWidth : 0
                    visible: showsBody
                    x: (bubble.isOwn ? content.width - shownWidth : 0) - shownX
                    y: cardLoader.active ? cardLoader.y + cardLoader.height + 3 : cardLoader.y
                    width: bubble.maxBubbleWidth - 20
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    text: bubble.deleted ? "Nachricht gelöscht" : (showsBody ? bubble.message.body : "")
                    font.pixelSize: ChatStyle.body
                    font.italic: bubble.deleted
                    color: bubble.deleted ? bubble.quietOnBubble : bubble.onBubble

                    Item {
                        x: bodyText.shownX
                        width: bodyText.shownWidth
                        height: bodyText.height
                        HoverHandler {
                            cursorShape: Qt.IBeamCursor
                            onHoveredChanged: if (hovered) selectableBody.active = true
                        }
                        Loader {
                            id: selectableBody
                            active: false
                            anchors.fill: parent
                            sourceComponent: SelectableBody {}

                            function releaseWhenIdle() {
                                const edit = item
                                if (edit && !edit.pointerOn && edit.selectedText.length === 0
                                        && !edit.activeFocus)
                                    active = false
                            }
                        }
                    }
                }

                Item {
                    id: footer
                    objectName: "footer"
                    x: bubble.isOwn ? content.width - width : 0
                    y: bodyText.showsBody ? bodyText.y + bodyText.height + 3 : bodyText.y
                    width: tick.shown ? tick.x + tick.width : footerText.width
                    height: tick.shown ? Math.max(footerText.height, tick.height) : footerText.height
                    // "bearbeitet" and the time in one text.
                    PlainText {
                        id: footerText
                        objectName: "footerText"
                        readonly property bool edited: bubble.message.editedAt !== undefined
                                                       && bubble.message.editedAt !== null
                                                       && !bubble.deleted
                        readonly property string time: ServerDates.shortTime(bubble.message.createdAt || "")
                        anchors.verticalCenter: parent.verticalCenter
                        text: edited ? (time.length > 0 ? "bearbeitet " + time : "bearbeitet") : time
                        font.pixelSize: ChatStyle.caption2
                        color: bubble.quietOnBubble
                    }
                    // In every row, hidden on others' messages: a third of
                    // the rows are own, and a reused row would make and drop
                    // it each time the side changes.
                    DeliveryMark {
                        id: tick
                        objectName: "tick"
                        readonly property bool shown: bubble.isOwn && mark !== "none"
                        x: footerText.width + 3
                        anchors.verticalCenter: parent.verticalCenter
                        visible: shown
                        mark: bubble.message.isFailed === true ? "failed"
                              : bubble.message.isPending === true ? "pending"
                              : bubble.deliveryState
                        cutOutColor: ChatStyle.accent
                    }
                }
            }
        }

        Loader {
            id: reactionsLoader
            objectName: "reactionsLoader"
            active: bubble.reactions.length > 0
            visible: active
            x: active && bubble.isOwn ? messageColumn.width - width : 0
            y: body.y + body.height + 3
            sourceComponent: Row {
                objectName: "reactions"
                spacing: 4
                topPadding: 1
                // Counted, like the attachments: a reused row keeps its chips
                // and only rebinds them to the next message's reactions.
                Repeater {
                    model: bubble.reactions.length
                    delegate: ReactionChip {}
                }
                Component.onCompleted: forceLayout()
            }
        }

        Loader {
            id: threadLineLoader
            objectName: "threadLineLoader"
            active: (bubble.message.threadCount || 0) >= 1
            visible: active
            x: active && bubble.isOwn ? messageColumn.width - width : 0
            y: reactionsLoader.active ? reactionsLoader.y + reactionsLoader.height + 3
                                      : reactionsLoader.y
            sourceComponent: ThreadLine {}
        }
    }

    // The body's selectable copy: its own glyphs are transparent, so only a
    // selection shows over the text below. It goes once the pointer has left
    // and nothing is selected or focused in it.
    component SelectableBody: TextEdit {
        id: edit
        objectName: "selectableBody"
        readOnly: true
        selectByMouse: true
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        text: bodyText.text
        font: bodyText.font
        color: "transparent"
        selectedTextColor: bubble.isOwn ? ChatStyle.accent : ChatStyle.white
        selectionColor: bubble.isOwn ? ChatStyle.white : ChatStyle.accent

        property bool pointerOn: false
        onSelectedTextChanged: selectableBody.releaseWhenIdle()
        onActiveFocusChanged: selectableBody.releaseWhenIdle()

        HoverHandler {
            cursorShape: Qt.IBeamCursor
            onHoveredChanged: {
                edit.pointerOn = hovered
                selectableBody.releaseWhenIdle()
            }
        }
    }

    // A reused bubble may read its parts once more before their loader lets
    // them go: they read the message's values with care.
    component ReplyQuote: Item {
        id: quote
        readonly property var preview: bubble.replyPreview
        objectName: "replyQuote"
        readonly property real textWidth: bubble.maxBubbleWidth - 20 - 8
        implicitWidth: Math.max(quoteAuthor.width, quoteBody.width) + 8
        implicitHeight: quoteAuthor.height + quoteBody.height + 4
        Accessible.role: Accessible.Button
        Accessible.name: preview ? preview.userName : ""
        Accessible.onPressAction: bubble.tapReply(quote.preview.messageId)

        Rectangle {
            x: 0
            y: 2
            width: 2
            height: parent.height - 4
            color: bubble.isOwn ? ChatStyle.faintOnAccent : ChatStyle.accent
        }
        PlainText {
            id: quoteAuthor
            objectName: "quoteAuthor"
            x: 8
            y: 2
            width: Math.min(implicitWidth, quote.textWidth)
            elide: Text.ElideRight
            text: quote.preview ? quote.preview.userName : ""
            font.pixelSize: ChatStyle.caption2
            font.bold: true
            color: bubble.isOwn ? ChatStyle.strongOnAccent : ChatStyle.accent
        }
        Text {
            id: quoteBody
            objectName: "quoteBody"
            x: 8
            y: quoteAuthor.y + quoteAuthor.height
            width: Math.min(implicitWidth, quote.textWidth)
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            text: quote.preview ? quote.preview.body : ""
            font.pixelSize: ChatStyle.caption2
            color: bubble.isOwn ? ChatStyle.softOnAccent : ChatStyle.secondary
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: bubble.tapReply(quote.preview.messageId)
        }
    }

    // A picture shows itself (its thumbnail when the server names one, even
    // an empty one, else the file); every other attachment shows as a row
    // with its name and its kind (and size for files). Images and videos keep
    // their caption below.
    component AttachmentRow: Item {
        id: attachmentRow
        required property int index
        // Empty for a moment when the list shrinks before this row goes.
        readonly property var modelData: bubble.attachments[index] || ({})
        readonly property string kind: bubble.attachmentKind(modelData)
        readonly property bool isPicture: (modelData.mimeType || "").startsWith("image/")
        readonly property string captionText: kind !== "file" && kind !== "voice"
                                              && modelData.caption ? modelData.caption : ""
        objectName: "attachment"
        x: bubble.isOwn && parent ? parent.width - width : 0
        // Stacked 3 apart like the bubble's parts; one of the first four
        // always shows.
        implicitWidth: Math.max(pictureLoader.active ? pictureLoader.width : 0,
                                voiceLoader.active ? voiceLoader.width : 0,
                                videoLoader.active ? videoLoader.width : 0,
                                fileRow.shown ? fileRow.width : 0,
                                caption.shown ? caption.width : 0)
        implicitHeight: caption.shown ? caption.y + caption.height : caption.y - 3

        Loader {
            id: pictureLoader
            active: attachmentRow.isPicture
            visible: active
            sourceComponent: AuthAsyncImage {
                objectName: "attachmentPicture"
                session: bubble.session
                path: {
                    const thumb = attachmentRow.modelData.thumbUrl
                    const chosen = thumb !== undefined && thumb !== null ? thumb
                                                                          : attachmentRow.modelData.fileUrl
                    return chosen || ""
                }
                maxWidth: Math.min(260, bubble.maxBubbleWidth - 20)
                maxHeight: 260
                Accessible.role: Accessible.Button
                Accessible.name: bubble.attachmentName(attachmentRow.modelData)
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: bubble.openAttachment(attachmentRow.modelData)
                }
            }
        }

        Loader {
            id: voiceLoader
            active: attachmentRow.kind === "voice"
            visible: active
            y: pictureLoader.active ? pictureLoader.height + 3 : 0
            sourceComponent: VoiceMessageBubble {
                onAccent: bubble.isOwn
                session: bubble.session
                messageId: bubble.message.id
                attachment: attachmentRow.modelData
            }
        }

        Loader {
            id: videoLoader
            active: attachmentRow.kind === "video"
            visible: active
            y: voiceLoader.active ? voiceLoader.y + voiceLoader.height + 3 : voiceLoader.y
            sourceComponent: VideoBubble {
                objectName: "videoBubble"
                session: bubble.session
                posterPath: attachmentRow.modelData.thumbUrl || ""
                duration: attachmentRow.modelData.duration
                maxWidth: Math.min(260, bubble.maxBubbleWidth - 20)
                onPlay: bubble.openAttachment(attachmentRow.modelData)
            }
        }

        Rectangle {
            id: fileRow
            objectName: "attachmentRow"
            readonly property bool shown: !attachmentRow.isPicture && attachmentRow.kind !== "voice"
                                          && attachmentRow.kind !== "video"
            readonly property real shownY: videoLoader.active ? videoLoader.y + videoLoader.height + 3
                                                           : videoLoader.y
            visible: shown
            // Where a hidden part stays when a column skips it.
            y: shown ? shownY : 0
            width: Math.min(rowContent.implicitWidth + 16, bubble.maxBubbleWidth - 20)
            height: rowContent.implicitHeight + 16
            radius: 8
            color: bubble.isOwn ? ChatStyle.fileOnAccent : ChatStyle.fileOnOther
            Accessible.role: attachmentRow.kind === "voice" ? Accessible.StaticText
                                                              : Accessible.Button
            Accessible.name: bubble.attachmentName(attachmentRow.modelData)

            // Glyph, name over kind, arrow: 8 apart, centred on one line.
            Item {
                id: rowContent
                x: 8
                y: 8
                implicitWidth: arrow.visible ? arrow.x + arrow.width : texts.x + texts.width
                implicitHeight: Math.max(20, texts.height, arrow.visible ? arrow.height : 0)
                DocumentGlyph {
                    anchors.verticalCenter: parent.verticalCenter
                    colour: bubble.isOwn ? ChatStyle.white : ChatStyle.accent
                }
                Item {
                    id: texts
                    x: 24
                    width: Math.max(nameText.width, kindText.width)
                    height: nameText.height + 1 + kindText.height
                    anchors.verticalCenter: parent.verticalCenter
                    PlainText {
                        id: nameText
                        objectName: "attachmentName"
                        width: Math.min(implicitWidth, bubble.maxBubbleWidth - 20 - 16 - 56)
                        elide: Text.ElideMiddle
                        text: bubble.attachmentName(attachmentRow.modelData)
                        font.pixelSize: ChatStyle.callout
                        color: bubble.onBubble
                    }
                    PlainText {
                        id: kindText
                        y: nameText.height + 1
                        objectName: "attachmentKind"
                        text: attachmentRow.kind === "file"
                              ? ByteCount.text(attachmentRow.modelData.size || 0)
                              : bubble.kindLabel(attachmentRow.kind)
                        font.pixelSize: ChatStyle.caption2
                        color: bubble.quietOnBubble
                    }
                }
                PlainText {
                    id: arrow
                    x: texts.x + texts.width + 8
                    anchors.verticalCenter: parent.verticalCenter
                    visible: attachmentRow.kind !== "voice"
                    text: "↓"
                    font.pixelSize: ChatStyle.caption
                    color: bubble.isOwn ? ChatStyle.softOnAccent : ChatStyle.secondary
                }
            }
            MouseArea {
                anchors.fill: parent
                enabled: attachmentRow.kind !== "voice"
                cursorShape: Qt.PointingHandCursor
                onClicked: bubble.openAttachment(attachmentRow.modelData)
            }
        }
        Text {
            id: caption
            objectName: "attachmentCaption"
            readonly property bool shown: attachmentRow.captionText.length > 0
            visible: shown
            y: fileRow.shown ? fileRow.y + fileRow.height + 3 : fileRow.shownY
            width: Math.min(implicitWidth, bubble.maxBubbleWidth - 20)
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: attachmentRow.captionText
            font.pixelSize: ChatStyle.caption
            color: bubble.isOwn ? ChatStyle.captionOnAccent : ChatStyle.secondary
        }
    }

    component ReactionChip: Rectangle {
        id: chip
        required property int index
        readonly property var modelData: bubble.reactions[index] || ({})
        readonly property bool mine: (modelData.userIds || []).some(id => id == bubble.currentUserId)
        objectName: "reaction"
        width: reactionCount.x + reactionCount.width + 6
        height: Math.max(emoji.height, reactionCount.height) + 4
        radius: height / 2
        color: mine ? ChatStyle.ownReaction : ChatStyle.otherReaction
        Accessible.role: Accessible.Button
        Accessible.name: modelData.emoji
        Accessible.onPressAction: bubble.toggleReaction(chip.modelData.emoji)

        PlainText {
            id: emoji
            x: 6
            anchors.verticalCenter: parent.verticalCenter
            // A reaction is any text the server passes on; a long one is cut.
            width: Math.min(implicitWidth, 96)
            elide: Text.ElideRight
            text: chip.modelData.emoji
            font.pixelSize: ChatStyle.body
            color: ChatStyle.primary
        }
        PlainText {
            id: reactionCount
            objectName: "reactionCount"
            x: emoji.x + emoji.width + 2
            anchors.verticalCenter: parent.verticalCenter
            text: String((chip.modelData.userIds || []).length)
            font.pixelSize: ChatStyle.caption2
            color: ChatStyle.primary
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: bubble.toggleReaction(chip.modelData.emoji)
        }
    }

    component ThreadLine: Item {
        objectName: "threadLine"
        implicitWidth: threadLabel.x + threadLabel.width
        implicitHeight: Math.max(11, threadLabel.height)
        Accessible.role: Accessible.Button
        Accessible.name: threadLabel.text
        Accessible.onPressAction: bubble.openThread()
        ThreadGlyph {
            anchors.verticalCenter: parent.verticalCenter
        }
        PlainText {
            id: threadLabel
            objectName: "threadLabel"
            x: 19
            anchors.verticalCenter: parent.verticalCenter
            text: bubble.message.threadCount === 1 ? "1 Antwort"
                                                   : String(bubble.message.threadCount) + " Antworten"
            font.pixelSize: ChatStyle.caption
            color: ChatStyle.accent
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: bubble.openThread()
        }
    }

    // Small drawn symbols: the desktop's fonts may lack pictographs.
    component DocumentGlyph: Item {
        property color colour
        implicitWidth: 16
        implicitHeight: 20
        Rectangle {
            anchors.fill: parent
            radius: 2
            color: parent.colour
        }
        Rectangle {
            x: 4
            width: 12
            height: 1.5
            y: 7
            color: bubble.isOwn ? ChatStyle.accent : ChatStyle.white
            opacity: 0.8
        }
        Rectangle {
            x: 4
            width: 9
            height: 1.5
            y: 11
            color: bubble.isOwn ? ChatStyle.accent : ChatStyle.white
            opacity: 0.8
        }
    }

    component PinGlyph: Item {
        implicitWidth: 8
        implicitHeight: 11
        Rectangle {
            x: 1
            width: 6
            height: 6
            radius: 3
            color: ChatStyle.orange
        }
        Rectangle {
            x: 3.25
            y: 5
            width: 1.5
            height: 6
            color: ChatStyle.orange
        }
    }

    component ThreadGlyph: Item {
        implicitWidth: 15
        implicitHeight: 11
        Rectangle {
            width: 10
            height: 7
            radius: 3
            color: "transparent"
            border.width: 1.2
            border.color: ChatStyle.accent
        }
        Rectangle {
            x: 5
            y: 4
            width: 10
            height: 7
            radius: 3
            color: ChatStyle.accent
        }
    }
}
