import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// The pane of one open conversation: title bar, timeline, the error, reply or
// edit and status lines, and the composer. The main window makes one pane per
// conversation, so the pane's model and its scroll state start afresh with
// every conversation. The pane only reacts to what its model publishes.
Item {
    id: view

    // A map keyed by the conversation record's field names; read once.
    required property var conversation
    required property var session
    property var currentUserId
    property var onlineUserIds: []

    // The conversation was left or deleted; open another conversation.
    signal conversationGone(var id)
    signal openConversation(var id)
    // What the group sheet calls once the group is left or deleted; the main
    // window's own, so that it still works when this pane is gone by then.
    property var conversationGoneHandler: function (id) { view.conversationGone(id) }

    readonly property alias model: chatModel
    readonly property string windowTitle: chatModel.conversation.title || ""

    // Scroll state of the pane.
    property bool istUnten: true
    property real sichtbareHoehe: 0
    property real sichtbareBreite: 0
    property int ungeleseneUnten: 0
    property bool erstAusgerichtet: false
    property var zuletztGesehenesEnde: 0
    property int letzteAnzahl: 0

    readonly property int untenSchwelle: 120

    // Sheets: the partner's details, and a downloaded picture in the viewer.
    property bool showPartnerInfo: false
    property bool showSecureChat: false
    property url bildVollbild
    readonly property bool zeigtBild: bildVollbild.toString() !== ""

    // The first of two server paths that is present (an empty one counts).
    function firstPath(first, second) {
        if (first !== undefined && first !== null) return first
        return second !== undefined && second !== null ? second : ""
    }
    // The second scroll of the first alignment is still to come.
    readonly property bool richtetAus: ausrichtenNochmal.running

    ChatModel {
        id: chatModel
        session: view.session
        conversation: view.conversation
    }

    Component.onCompleted: {
        if (chatModel.messages.count === 0) chatModel.load()
        chatModel.ladeCloudStatus()
        chatModel.loadScheduled()
        chatModel.loadReadState()
        // When a voice message ends, the next one from the others follows.
        VoicePlaybackCoordinator.followChat(chatModel.messages)
    }
    Component.onDestruction: VoicePlaybackCoordinator.followChat(null)

    // ---- scrolling ----

    function rowOf(id) {
        return id === undefined || id === null ? -1 : chatModel.messages.indexOfId(id)
    }

    // Scrolls to a message: ListView.Beginning, Center or End; duration 0
    // jumps.
    function scrollTo(id, mode, duration, easing) {
        if (rowOf(id) < 0) return
        scrollAnimation.stop()
        const from = timeline.contentY
        positionAt(id, mode)
        if (duration <= 0) return
        const to = timeline.contentY
        timeline.contentY = from
        scrollAnimation.zielId = id
        scrollAnimation.zielMode = mode
        scrollAnimation.from = from
        scrollAnimation.to = to
        scrollAnimation.duration = duration
        scrollAnimation.easing.type = easing
        scrollAnimation.start()
    }
    // The list reckons the heights of rows it has not made yet; while the
    // view rests at the end it stays there when they turn out different.
    property bool folgtEnde: false
    property bool richtetEndeAus: false
    // Where the view was last put at the end. The list makes the rows of a
    // new place (and so changes its height) before it says the place
    // changed: a view found elsewhere was moved there, by the scroll bar or
    // a key, and no longer follows the end.
    property real endeY: 0
    function amEndeHingestellt() {
        richtetEndeAus = true
        timeline.positionViewAtEnd()
        endeY = timeline.contentY
        richtetEndeAus = false
    }
    // `sizeChanged`: the view itself changed size, which may move it.
    function bleibeAmEnde(sizeChanged) {
        if (!folgtEnde || richtetEndeAus || scrollAnimation.running || timeline.moving) return
        if (!sizeChanged && Math.abs(timeline.contentY - endeY) > 1) {
            folgtEnde = false
            return
        }
        amEndeHingestellt()
    }

    function positionAt(id, mode) {
        const row = rowOf(id)
        if (row < 0) {
            timeline.returnToBounds()
            return
        }
        folgtEnde = mode === ListView.End && row === chatModel.messages.count - 1
        if (folgtEnde)
            amEndeHingestellt()
        else
            timeline.positionViewAtIndex(row, mode)
    }
    function scrollToLast(duration, easing) {
        const count = chatModel.messages.count
        if (count > 0) scrollTo(chatModel.messages.get(count - 1).id, ListView.End, duration, easing)
    }

    function pruefeUnten() {
        const rest = timeline.originY + timeline.contentHeight + timeline.bottomMargin
                     - (timeline.contentY + timeline.height)
        const unten = rest <= untenSchwelle
        if (unten !== istUnten) istUnten = unten
    }

    function anzahlGeaendert() {
        const neu = chatModel.messages.count
        const alt = letzteAnzahl
        letzteAnzahl = neu
        // A row gone at the end (a send replaced by its server copy) must not
        // leave the view scrolled past the content.
        if (alt > neu) timeline.returnToBounds()
        if (alt >= neu || neu === 0) return
        const last = chatModel.messages.get(neu - 1)
        const vorher = zuletztGesehenesEnde
        zuletztGesehenesEnde = last.id
        // Grown at the front: an older page, not a new message.
        if (erstAusgerichtet && last.id === vorher) return
        if (!erstAusgerichtet) {
            scrollToLast(0)
            ausrichtenNochmal.restart()
            erstAusgerichtet = true
            istUnten = true
        } else if (istUnten || last.userId === chatModel.currentUserId) {
            scrollToLast(200, Easing.OutQuad)
        } else {
            ungeleseneUnten += 1
        }
    }

    function ladeAeltereWennSichtbar() {
        const older = timeline.headerItem
        if (older && older.imBlick && erstAusgerichtet && !istUnten && chatModel.hasMoreOlder)
            chatModel.loadOlder()
    }

    onIstUntenChanged: {
        if (istUnten) ungeleseneUnten = 0
        else folgtEnde = false
    }

    Connections {
        target: chatModel.messages
        function onCountChanged() { view.anzahlGeaendert() }
    }
    Connections {
        target: chatModel
        function onVerankereAnChanged() {
            const id = chatModel.verankereAn
            if (id === undefined) return
            view.scrollTo(id, ListView.Beginning, 0)
            Qt.callLater(() => { chatModel.verankereAn = undefined })
        }
        // The page that failed has come: the rows are aligned anew, as at
        // the opening.
        function onLoadFailedChanged() {
            if (!chatModel.loadFailed) view.erstAusgerichtet = false
        }
        function onFirstUnreadIdChanged() {
            if (chatModel.firstUnreadId !== undefined) zumUngelesenen.restart()
        }
    }
    Timer {
        id: ausrichtenNochmal
        interval: 50
        onTriggered: view.scrollToLast(0)
    }
    Timer {
        id: zumUngelesenen
        interval: 100
        onTriggered: view.scrollTo(chatModel.firstUnreadId, ListView.Center, 350, Easing.InOutQuad)
    }
    NumberAnimation {
        id: scrollAnimation
        property var zielId
        property int zielMode: ListView.End
        target: timeline
        property: "contentY"
        // The target was reckoned with estimated heights of rows not made
        // yet; now that the rows on the way exist, land exactly.
        onFinished: view.positionAt(zielId, zielMode)
    }

    // Starts one upload per local file among `urls`; says how many.
    function uploadDropped(urls) {
        let started = 0
        for (const url of urls) {
            if (!String(url).startsWith("file:")) continue
            chatModel.uploadFile(url)
            started += 1
        }
        return started
    }

    // ---- the message menu and the sheets ----

    // At `point` of `item` when given (where the click was).
    function menuFor(row, item, point) {
        messageMenu.show(row, chatModel.menuEntries(row.id), item, point)
    }

    MessageMenu {
        id: messageMenu
        objectName: "messageMenu"
        onChosen: (message, action, emoji) => {
            sheets.runMenuAction(message, action, emoji)
            // The reply or the edit is typed next, behind the edited text.
            if (action === "reply" || action === "edit")
                Qt.callLater(view.focusComposer, true)
        }
    }

    // ---- keyboard focus ----

    function focusComposer(toEnd) {
        composer.focusDraft(toEnd === true)
    }
    // A closed sheet, menu or dialog leaves the keyboard with the window
    // itself (or with a container of the pane): it goes back to the
    // composer, where the user types on.
    function focusLandedNowhere() {
        const window = view.Window.window
        if (!window || !window.active || !view.visible)
            return false
        const item = window.activeFocusItem
        for (let outer = view; outer; outer = outer.parent) {
            if (outer === item)
                return true
        }
        return item === null
    }
    function focusComposerIfNowhere() {
        if (focusLandedNowhere())
            focusComposer(false)
    }
    Connections {
        target: view.Window.window
        function onActiveFocusItemChanged() {
            if (view.focusLandedNowhere())
                Qt.callLater(view.focusComposerIfNowhere)
        }
    }
    // An emoji picked for the draft goes behind its text, and so does the
    // cursor.
    Connections {
        target: sheets.emojiSheet
        function onClosed() {
            if (sheets.zeigeEmojiFuerEingabe)
                Qt.callLater(view.focusComposer, true)
        }
    }

    GroupSheets {
        id: groupSheets
        objectName: "groupSheets"
        session: view.session
        conversation: chatModel.conversation
        currentUserId: view.currentUserId
        goneHandler: view.conversationGoneHandler
        onOpenConversation: id => view.openConversation(id)
    }

    ChatSheets {
        id: sheets
        objectName: "chatSheets"
        chatModel: chatModel
        session: view.session
        openAttachment: attachment => opener.open(attachment)
    }

    // A fresh secure chat for every opening.
    Loader {
        objectName: "secureChatLoader"
        active: view.showSecureChat
        sourceComponent: Item {
            SecureChatSheet {
                session: view.session
                conversation: chatModel.conversation
                currentUserId: view.currentUserId
                onClosed: Qt.callLater(() => { view.showSecureChat = false })
            }
        }
    }

    // ---- the pane ----

    Rectangle {
        anchors.fill: parent
        color: ChatStyle.textBackground
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ChatToolbar {
            objectName: "chatToolbar"
            Layout.fillWidth: true
            title: chatModel.conversation.title || ""
            session: view.session
            avatarPath: view.firstPath(chatModel.conversation.avatarUrl,
                                       chatModel.conversation.partnerAvatar)
            canOpenPartnerInfo: true
            onOpenPartnerInfo: view.showPartnerInfo = true
            canOpenGroupInfo: true
            onOpenGroupInfo: groupSheets.showGroupInfo = true
            canOpenChannels: true
            onOpenChannels: groupSheets.showChannels = true
            kind: chatModel.conversation.kind || ""
            partnerId: chatModel.conversation.partnerId
            onlineUserIds: view.onlineUserIds
            typingText: chatModel.typingText
            connected: view.session ? view.session.wsConnected : false
            canSchedule: chatModel.hasSheet("scheduleCompose")
            scheduledCount: chatModel.scheduled.length
            onScheduleDraft: sheets.openScheduleCompose()
            onShowScheduled: sheets.openScheduledList()
            canOpenSecureChat: true
            onOpenSecureChat: view.showSecureChat = true
        }

        Item {
            id: scrollArea
            objectName: "timelineArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            onHeightChanged: view.sichtbareHoehe = height
            onWidthChanged: view.sichtbareBreite = width

            ListView {
                id: timeline
                objectName: "timeline"
                anchors.fill: parent
                model: chatModel.messages
                spacing: 2
                // A short timeline sits at the bottom of the pane: the room
                // above it is margin. (A height that follows the content
                // loops: the rows the list makes depend on its height.)
                topMargin: Math.max(12, height - contentHeight - bottomMargin)
                bottomMargin: 12
                reuseItems: true
                // No current row: the list must not scroll to one by itself.
                currentIndex: -1
                highlightFollowsCurrentItem: false
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AsNeeded
                }

                onContentYChanged: view.pruefeUnten()
                onContentHeightChanged: {
                    view.bleibeAmEnde()
                    view.pruefeUnten()
                }
                onHeightChanged: {
                    view.bleibeAmEnde(true)
                    view.pruefeUnten()
                }
                onOriginYChanged: view.pruefeUnten()
                onMovementStarted: view.folgtEnde = false

                // Above the oldest row: the row that loads older messages, or
                // the notice that the newest page could not be fetched (over
                // the whole pane while nothing is shown).
                header: Item {
                    id: olderRow
                    objectName: "olderRow"
                    width: timeline.width
                    readonly property bool scheitert: chatModel.loadFailed
                    height: scheitert ? (chatModel.messages.count === 0
                                         ? Math.max(loadNotice.implicitHeight,
                                                    timeline.height - timeline.bottomMargin - 12)
                                         : loadNotice.implicitHeight)
                                      : chatModel.hasMoreOlder ? olderContent.height + 16 : 0
                    visible: scheitert || chatModel.hasMoreOlder
                    readonly property bool imBlick: visible && !scheitert
                                                    && y + height > timeline.contentY
                                                    && y < timeline.contentY + timeline.height
                    // The flags change with the same scroll step: look once all are set.
                    onImBlickChanged: if (imBlick) Qt.callLater(view.ladeAeltereWennSichtbar)

                    ChatLoadNotice {
                        id: loadNotice
                        objectName: "loadNotice"
                        anchors.fill: parent
                        visible: olderRow.scheitert
                        connected: view.session ? view.session.wsConnected : false
                        loading: chatModel.isLoading
                        onRetry: chatModel.load()
                    }

                    Item {
                        id: olderContent
                        visible: !olderRow.scheitert
                        anchors.centerIn: parent
                        width: Math.max(spinner.width, olderText.implicitWidth)
                        height: Math.max(spinner.height, olderText.implicitHeight)
                        BusyIndicator {
                            id: spinner
                            anchors.centerIn: parent
                            width: 20
                            height: 20
                            visible: chatModel.isLoadingOlder
                            running: visible
                        }
                        PlainText {
                            id: olderText
                            anchors.centerIn: parent
                            visible: !chatModel.isLoadingOlder
                            text: "Ältere Nachrichten laden"
                            font.pixelSize: ChatStyle.caption
                            color: ChatStyle.secondary
                        }
                    }
                }

                delegate: Column {
                    id: row
                    required property var model
                    required property int index
                    x: 12
                    width: timeline.width - 24

                    DayDivider {
                        width: row.width
                        visible: row.model.showDayDivider === true
                        height: visible ? implicitHeight : 0
                        text: row.model.dayLabel || ""
                    }
                    UnreadDivider {
                        objectName: "unreadDivider"
                        width: row.width
                        visible: row.model.showUnreadDivider === true
                        height: visible ? implicitHeight : 0
                    }
                    Loader {
                        id: messagePart
                        width: row.width
                        sourceComponent: row.model.kind === "system" ? noticePart : bubblePart
                    }

                    Component {
                        id: noticePart
                        SystemNotice {
                            text: row.model.body || ""
                        }
                    }
                    Component {
                        id: bubblePart
                        Item {
                            implicitHeight: bubble.implicitHeight + bubble.y
                            MessageBubble {
                                id: bubble
                                objectName: "bubble_" + row.model.id
                                y: row.model.showsHeader === true ? 8 : 0
                                width: parent.width
                                message: row.model
                                currentUserId: chatModel.currentUserId
                                baseURL: chatModel.baseURL
                                session: view.session
                                onOpenAttachment: attachment => opener.open(attachment)
                                showsHeader: row.model.showsHeader === true
                                replyPreview: row.model.replyPreview
                                verfuegbareBreite: view.sichtbareBreite
                                onToggleReaction: emoji => chatModel.react(row.model.id, emoji)
                                onOpenThread: sheets.openThread(row.model.id)
                                onTapReply: id => view.scrollTo(id, ListView.Center, 350,
                                                                Easing.InOutQuad)
                                kartenVorschau: {
                                    chatModel.kartenVorschauStand
                                    const card = row.model.cloudCard
                                    return card ? chatModel.kartenVorschau(card.itemId) : undefined
                                }
                                kannKartenVorschauLaden: true
                                onLadeKartenVorschau: chatModel.ladeKartenVorschau(
                                                          row.model.cloudCard.itemId)
                            }
                            TapHandler {
                                acceptedButtons: Qt.RightButton
                                onTapped: eventPoint => view.menuFor(
                                              chatModel.messages.get(row.index), parent,
                                              eventPoint.position)
                            }
                        }
                    }
                }
            }

            // Files dragged from the file manager: one upload each, side by side,
            // refused or sent as a picked file would be. Nothing is drawn while
            // they hover.
            DropArea {
                objectName: "timelineDropArea"
                anchors.fill: parent
                keys: ["text/uri-list"]
                onDropped: drop => {
                    if (view.uploadDropped(drop.urls) > 0) drop.accept(Qt.CopyAction)
                    else drop.accepted = false
                }
            }

            ScrollDownButton {
                id: scrollDown
                objectName: "scrollDownButton"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.rightMargin: 14
                anchors.bottomMargin: 10
                anzahl: view.ungeleseneUnten
                visible: opacity > 0
                opacity: view.istUnten ? 0 : 1
                Behavior on opacity {
                    NumberAnimation { duration: 150 }
                }
                onClicked: {
                    view.scrollToLast(350, Easing.InOutQuad)
                    view.ungeleseneUnten = 0
                }
            }

            BusyIndicator {
                objectName: "loadingSpinner"
                anchors.centerIn: parent
                visible: chatModel.isLoading && chatModel.messages.count === 0
                         && !chatModel.loadFailed
                running: visible
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: ChatStyle.withAlpha(ChatStyle.secondary, 0.25)
        }

        ChatErrorBanner {
            id: errorBanner
            objectName: "errorBanner"
            Layout.fillWidth: true
            visible: chatModel.hasErrorMessage
            Layout.preferredHeight: visible ? implicitHeight : 0
            text: chatModel.errorMessage
            actionText: chatModel.canRetryVideo ? "Erneut senden" : ""
            onDismiss: chatModel.clearErrorMessage()
            onAct: chatModel.retryRecordedVideo()
        }

        ChatContextBanner {
            objectName: "contextBanner"
            Layout.fillWidth: true
            visible: chatModel.contextBanner !== undefined
            Layout.preferredHeight: visible ? implicitHeight : 0
            title: visible ? chatModel.contextBanner.title : ""
            body: visible ? chatModel.contextBanner.body : ""
            isEdit: visible && chatModel.contextBanner.isEdit
            onCancel: chatModel.cancelContext()
        }

        ChatUploadRow {
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            visible: chatModel.hasUploadHinweis
            hint: chatModel.uploadHinweis
        }

        PlainText {
            objectName: "typingRow"
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.bottomMargin: 2
            visible: chatModel.hasTypingText
            text: chatModel.typingText
            elide: Text.ElideRight
            font.pixelSize: ChatStyle.caption
            font.italic: true
            color: ChatStyle.secondary
        }

        PlainText {
            id: readRow
            objectName: "readRow"
            Layout.alignment: Qt.AlignRight
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.bottomMargin: 2
            readonly property bool gelesen: {
                // Read again whenever ticks or rows change.
                chatModel.lastReadMessageId
                const count = chatModel.messages.count
                if (count === 0) return false
                const last = chatModel.messages.get(count - 1)
                return last.userId === chatModel.currentUserId
                    && chatModel.deliveryState(last.id) === "read"
            }
            visible: !chatModel.hasTypingText && gelesen
            text: "✓ Gelesen"
            font.pixelSize: ChatStyle.caption2
            color: ChatStyle.secondary
        }

        ChatVoiceRow {
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            chat: chatModel
        }

        ChatComposer {
            id: composer
            objectName: "composer"
            Layout.fillWidth: true
            canAttachFiles: true
            onChooseFile: filePicker.open()
            canCaptureVideo: true
            onCaptureVideo: videoSheets.capture()
            editing: chatModel.editingMessage !== undefined
            canPickEmoji: sheets.canPickEmojiForDraft
            onPickEmoji: sheets.pickEmojiForDraft()
            onDraftChanged: chatModel.draft = draft
            onSend: chatModel.send()
            onTyping: chatModel.noteTyping()
            uploading: chatModel.isUploading
            recording: chatModel.voiceRecorder.isRecording
            voicePending: chatModel.pendingVoice !== undefined
            cloudAvailable: chatModel.cloudStatus !== undefined && chatModel.cloudStatus.available
            onOpenCloudPicker: sheets.openCloudPicker()
            canSchedule: chatModel.hasSheet("scheduleCompose")
            onScheduleDraft: sheets.openScheduleCompose()

            Binding {
                target: composer
                property: "draft"
                value: chatModel.draft
            }

            ComposerMicButton {
                recorder: chatModel.voiceRecorder
                onLocked: chatModel.voiceLocked = true
                onCommitted: (url, waveform, duration) => chatModel.voiceRecorded(url, waveform, duration)
                onFailed: text => chatModel.errorMessage = text
            }
        }
    }

    // ---- attachments and sheets ----

    AttachmentFileDialog {
        id: filePicker
        dialogName: "uploadPicker"
        title: "Datei auswählen"
        onAccepted: file => chatModel.uploadFile(file)
    }

    // A sheet opens when its state is set and closes when it is reset.
    onZeigtBildChanged: zeigtBild ? bildSheet.open() : bildSheet.close()
    onShowPartnerInfoChanged: showPartnerInfo ? partnerSheet.open() : partnerSheet.close()

    ChatVideoSheets {
        id: videoSheets
        objectName: "videoSheets"
        onRecorded: file => chatModel.uploadRecordedVideo(file)
    }

    AttachmentOpener {
        id: opener
        session: view.session
        onShowImage: file => view.bildVollbild = file
        onShowVideo: file => videoSheets.play(file)
        onFailed: text => chatModel.errorMessage = text
        onConfirmationNeeded: (file, name) => programmWarnung.ask(file, name)
        onNoProgram: (file, name) => keinProgramm.show(file, name)
    }

    NoProgramDialog {
        id: keinProgramm
    }

    ProgramWarningDialog {
        id: programmWarnung
        onOpenConfirmed: file => opener.openConfirmed(file)
    }

    Dialog {
        objectName: "cloudMeldung"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: Math.min(380, view.width - 40)
        title: "File-Cloud"
        visible: chatModel.hasCloudMeldung
        PlainLabel {
            width: parent.width
            wrapMode: Text.Wrap
            text: chatModel.cloudMeldung
        }
        standardButtons: Dialog.Ok
        onClosed: chatModel.clearCloudMeldung()
    }

    Popup {
        id: bildSheet
        objectName: "bildSheet"
        parent: Overlay.overlay
        x: 0
        y: 0
        width: parent ? Math.max(520, parent.width) : 520
        height: parent ? Math.max(420, parent.height) : 420
        padding: 0
        modal: true
        closePolicy: Popup.CloseOnEscape
        // Escape reaches the sheet that is in front.
        focus: true
        onClosed: view.bildVollbild = ""
        background: Item {}
        contentItem: Loader {
            active: view.zeigtBild
            sourceComponent: ImageViewer {
                objectName: "imageViewer"
                source: view.bildVollbild
                onClose: view.bildVollbild = ""
            }
        }
    }

    Popup {
        id: partnerSheet
        objectName: "partnerSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        padding: 0
        modal: true
        closePolicy: Popup.CloseOnEscape
        focus: true
        onClosed: view.showPartnerInfo = false
        contentItem: Loader {
            active: view.showPartnerInfo
            sourceComponent: PartnerInfoView {
                objectName: "partnerInfo"
                conversation: chatModel.conversation
                session: view.session
                onDismiss: view.showPartnerInfo = false
            }
        }
    }
}
