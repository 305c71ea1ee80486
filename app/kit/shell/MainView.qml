import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// What the window shows while a user is signed in: the conversation list
// beside the chat pane of the selected conversation. It starts the list on the
// session's live events and the desktop notifier, keeps the launcher count and
// the notifier's mute set in step with the list, and routes every request to
// open a conversation through openConversation().
Pane {
    id: main
    objectName: "mainView"

    required property SessionModel session
    property DesktopNotifier notifier: null

    // The selected conversation's id, or undefined. The window owns the
    // selection: the list shows it and asks for changes.
    property var selectedId
    // The open conversation as it was listed when it was opened, before it was
    // marked read: the pane takes its unread count from it.
    property var paneConversation: ({})
    // The open conversation's title, for the window; empty without one.
    readonly property string windowTitle: chatPane.item ? chatPane.item.windowTitle : ""
    // Title of the group the user was just removed from; the alert shows
    // while it is set.
    property string entferntAus: ""
    // The selected row as a map of its record's fields; empty without one.
    readonly property var selectedConversation: {
        list.count  // re-read whenever the rows change
        return selectedId === undefined ? ({}) : list.conversationById(selectedId)
    }
    readonly property bool hasSelectedConversation: selectedConversation.id !== undefined

    padding: 0

    ConversationListModel {
        id: list
        session: main.session
        onAccessRevoked: main.session.logout()
        onRemovedFromOpenConversation: function (conversationId, title) {
            main.selectedId = undefined
            removalDelay.pendingTitle = title
            removalDelay.restart()
        }
        onConversationsChanged: main.followList()
    }

    // The chat pane closes first; the alert follows.
    Timer {
        id: removalDelay
        property string pendingTitle: ""
        interval: 400
        onTriggered: {
            main.entferntAus = pendingTitle
            removedAlert.open()
        }
    }

    // The sheets this window presents, while set.
    property alias showNewChat: newChatLoader.shown
    property alias showSearch: searchLoader.shown
    property alias showActivity: activityLoader.shown
    readonly property var newChatSheet: newChatLoader.item
    readonly property var searchSheet: searchLoader.item
    readonly property var activitySheet: activityLoader.item

    // A conversation left or deleted from the chat pane.
    function conversationGone(id) {
        list.remove(id)
        if (main.selectedId === id)
            main.selectedId = undefined
    }

    function conversationCreated(conversation) {
        list.prependRecord(conversation)
        main.selectedId = conversation.id
    }

    Connections {
        target: AppCommands
        function onTavrinNeuerChat() {
            if (main.session.isLoggedIn)
                main.showNewChat = true
        }
        function onTavrinSuche() {
            if (main.session.isLoggedIn)
                main.showSearch = true
        }
    }

    // The one way to open a conversation by id; a thread id selects its row.
    function openConversation(id) {
        if (session.isLoggedIn)
            list.ensureConversation(id)
        selectedId = list.zeile(id)
    }

    function followList() {
        if (!notifier)
            return
        notifier.setzeAbzeichen(list.unreadTotal)
        notifier.setStummIds(list.mutedThreadIdList())
    }

    function handleOpenRequest() {
        const request = session.openConversationRequest
        if (request === undefined)
            return
        openConversation(request)
        session.clearOpenConversationRequest()
    }

    // The pane reads the row before it is marked opened (and read); a row
    // that arrives later (fetched for an open request) is read when it comes.
    function openSelected() {
        if (selectedId === undefined) {
            paneConversation = ({})
            list.clearActiveConversation()
            return
        }
        if (paneConversation.id !== selectedId)
            paneConversation = list.conversationById(selectedId)
        list.markOpened(selectedId)
    }

    // The selected id once its row has been listed: only such a row can
    // leave the list. A row still being fetched (a channel opened from its
    // sheet, an open request) has not come yet.
    property var listedSelectedId
    onSelectedIdChanged: openSelected()
    onHasSelectedConversationChanged: {
        if (hasSelectedConversation) {
            listedSelectedId = selectedId
            if (paneConversation.id !== selectedId)
                openSelected()
        } else if (selectedId !== undefined && selectedId === listedSelectedId
                   && list.rowOf(selectedId) < 0 && list.count > 0) {
            // The selected row left the list. Let go of it once this change
            // has settled: setting the selection inside it would re-enter the
            // binding that reported it.
            const gone = selectedId
            Qt.callLater(() => {
                if (main.selectedId === gone && list.rowOf(gone) < 0)
                    main.selectedId = undefined
            })
        }
    }

    Connections {
        target: main.session
        function onOpenConversationRequestChanged() {
            main.handleOpenRequest()
        }
        function onConversationsChanged() {
            if (main.session.isLoggedIn)
                list.load()
        }
    }

    Component.onCompleted: {
        if (session.isLoggedIn) {
            list.load()
            list.start()
            list.refreshActivityUnread()
            list.loadOnline()
        }
        if (notifier && session.user.id !== undefined)
            notifier.start(session, session.user.id)
        handleOpenRequest()
    }

    SplitView {
        anchors.fill: parent
        orientation: Qt.Horizontal
        handle: Rectangle {
            implicitWidth: 1
            color: AppPalette.separator
        }

        // The sidebar is one surface, also below the last row.
        Rectangle {
            SplitView.minimumWidth: 240
            SplitView.preferredWidth: 300
            color: AppPalette.surface

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                ToolBar {
                    Layout.fillWidth: true
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 6
                        spacing: 6

                        PlainLabel {
                            text: "Chats"
                            font.pixelSize: 17
                            font.bold: true
                        }
                        Item {
                            Layout.fillWidth: true
                        }
                        Rectangle {
                            objectName: "verbindungsPunkt"
                            width: 8
                            height: 8
                            radius: 4
                            color: main.session.wsConnected ? AppPalette.green : AppPalette.secondary
                        }
                        PlainLabel {
                            objectName: "verbindungsText"
                            text: main.session.wsConnected ? "Live" : "Offline"
                            font.pixelSize: 11
                            color: AppPalette.secondary
                        }
                        SymbolButton {
                            objectName: "neuerChatKnopf"
                            glyph: "✎"
                            help: "Neuer Chat"
                            onClicked: AppCommands.postNeuerChat()
                        }
                        SymbolButton {
                            objectName: "sucheKnopf"
                            glyph: "🔍"
                            glyphSize: 13
                            help: "Suche"
                            onClicked: AppCommands.postSuche()
                        }
                        SymbolButton {
                            objectName: "aktivitaetKnopf"
                            glyph: "🔔"
                            glyphSize: 13
                            help: "Aktivität"
                            onClicked: main.showActivity = main.session.isLoggedIn
                            Rectangle {
                                objectName: "aktivitaetPunkt"
                                anchors.top: parent.top
                                anchors.right: parent.right
                                width: 8
                                height: 8
                                radius: 4
                                color: AppPalette.red
                                visible: list.activityUnread > 0
                            }
                        }
                        ToolButton {
                            objectName: "benutzerMenueKnopf"
                            text: "\u{1F464}"
                            Accessible.name: "Benutzer"
                            onClicked: userMenu.open()

                            Menu {
                                id: userMenu
                                objectName: "benutzerMenue"
                                y: parent.height

                                PlainMenuItem {
                                    objectName: "benutzerName"
                                    visible: main.session.user?.name !== undefined
                                    height: visible ? implicitHeight : 0
                                    enabled: false
                                    text: main.session.user?.name ?? ""
                                }
                                MenuItem {
                                    objectName: "aktualisieren"
                                    text: "Aktualisieren"
                                    onTriggered: {
                                        if (main.session.isLoggedIn)
                                            list.load()
                                    }
                                }
                                MenuItem {
                                    objectName: "einstellungen"
                                    text: "Einstellungen …"
                                    onTriggered: AppCommands.postEinstellungen()
                                }
                                MenuItem {
                                    objectName: "foederation"
                                    text: "Föderation…"
                                    enabled: main.session.isLoggedIn
                                    onTriggered: federationLoader.shown = true
                                }
                                MenuSeparator {}
                                MenuItem {
                                    objectName: "abmelden"
                                    text: "Abmelden"
                                    palette.windowText: AppPalette.red
                                    onTriggered: main.session.logout()
                                }
                            }
                        }
                    }
                }

                // Why "Offline" lasts, under the word itself.
                PlainLabel {
                    objectName: "liveHinweis"
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    Layout.topMargin: 4
                    Layout.bottomMargin: 4
                    visible: main.session.liveHinweis !== "" && !main.session.wsConnected
                    text: main.session.liveHinweis
                    wrapMode: Text.Wrap
                    font.pixelSize: 11
                    color: AppPalette.secondary
                }

                ConversationListView {
                    objectName: "conversationListView"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    model: list
                    session: main.session
                    selectedId: main.selectedId
                    onSelectionRequested: conversationId => {
                        main.selectedId = conversationId
                        // A chat picked in the list is typed in next.
                        if (conversationId !== undefined && chatPane.item)
                            chatPane.item.focusComposer(false)
                    }
                }
            }
        }

        Item {
            SplitView.fillWidth: true

            Loader {
                id: chatPane
                objectName: "chatPane"
                anchors.fill: parent
                // One pane per conversation: selecting another builds a fresh
                // pane and model.
                property var paneId: main.hasSelectedConversation ? main.paneConversation.id
                                                                 : undefined
                // Loaded by file name: until a conversation is opened, nothing
                // of the chat (bubbles, composer, its sheets) is resolved.
                onPaneIdChanged: {
                    source = ""
                    if (paneId === undefined || !main.session.isLoggedIn)
                        return
                    setSource("ChatView.qml", {
                                  conversation: Qt.binding(() => main.paneConversation),
                                  session: main.session,
                                  currentUserId: Qt.binding(() => main.session.user.id),
                                  onlineUserIds: Qt.binding(() => list.onlineUserIds),
                                  conversationGoneHandler: main.conversationGone
                              })
                }
            }
            // A pane that is gone reports through conversationGoneHandler.
            Connections {
                target: chatPane.item
                function onOpenConversation(id) {
                    main.openConversation(id)
                }
            }

            ColumnLayout {
                objectName: "keinChat"
                anchors.centerIn: parent
                visible: chatPane.item === null
                spacing: 6

                PlainLabel {
                    Layout.alignment: Qt.AlignHCenter
                    text: "\u{1F4AC}"
                    font.pixelSize: 40
                    color: AppPalette.secondary
                }
                PlainLabel {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Kein Chat ausgewählt"
                    font.pixelSize: 17
                    font.bold: true
                }
                PlainLabel {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Wähle eine Unterhaltung."
                    color: AppPalette.secondary
                }
            }
        }
    }

    // The sheets are loaded by file name while shown, and dropped once they
    // have closed: a window that never shows one resolves nothing of it.
    SheetOnDemand {
        id: newChatLoader
        file: "NewChatView.qml"
        initialProperties: () => ({
                                      objectName: "newChat",
                                      session: main.session,
                                      existingDirectPartnerIds: list.existingDirectPartnerIdList(),
                                      createdHandler: main.conversationCreated
                                  })
    }

    SheetOnDemand {
        id: searchLoader
        file: "SearchView.qml"
        initialProperties: () => ({objectName: "search", session: main.session})
    }
    Connections {
        target: searchLoader.item
        function onOpenRequested(id) {
            main.openConversation(id)
        }
    }

    SheetOnDemand {
        id: activityLoader
        file: "ActivityView.qml"
        initialProperties: () => ({objectName: "activity", session: main.session, unreadTarget: list})
    }
    Connections {
        target: activityLoader.item
        function onOpenRequested(id) {
            main.openConversation(id)
        }
    }

    Dialog {
        id: removedAlert
        objectName: "entferntHinweis"
        anchors.centerIn: parent
        // A fixed width: the wrapping text would otherwise size the dialog by itself.
        width: Math.min(parent.width - 40, 420)
        modal: true
        title: "Aus der Gruppe entfernt"
        standardButtons: Dialog.Ok
        onClosed: main.entferntAus = ""

        PlainLabel {
            objectName: "entferntText"
            text: "Du wurdest aus der Gruppe „" + main.entferntAus + "“ entfernt."
            wrapMode: Text.Wrap
        }
    }

    // A download the user asked to open may end after its chat pane is gone
    // (the list alone, or a chat closed): what it has to say or ask shows
    // here instead.
    AttachmentOpener {
        id: downloadsWithoutPane
        objectName: "downloadsWithoutPane"
        session: main.session
        withoutPane: true
        onNoProgram: (file, name) => {
            noProgramLoader.active = true
            noProgramLoader.item.show(file, name)
        }
        onConfirmationNeeded: (file, name) => {
            warningLoader.active = true
            warningLoader.item.ask(file, name)
        }
        onFailed: text => {
            downloadFailure.text = text
            downloadFailure.open()
        }
    }
    Loader {
        id: noProgramLoader
        objectName: "noProgramWithoutPane"
        active: false
        source: "NoProgramDialog.qml"
    }
    Loader {
        id: warningLoader
        objectName: "programWarningWithoutPane"
        active: false
        sourceComponent: ProgramWarningDialog {
            onOpenConfirmed: file => downloadsWithoutPane.openConfirmed(file)
        }
    }
    Dialog {
        id: downloadFailure
        objectName: "downloadFehlerOhnePane"
        property string text
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 420)
        modal: true
        title: "Anhang"
        standardButtons: Dialog.Ok
        PlainLabel {
            objectName: "downloadFehlerText"
            width: downloadFailure.availableWidth
            wrapMode: Text.Wrap
            text: downloadFailure.text
        }
    }

    // Made on each opening and dropped when it closes: a fresh model each time.
    SheetOnDemand {
        id: federationLoader
        objectName: "federationLoader"
        file: "FederationView.qml"
        initialProperties: () => ({session: main.session})
    }
}
