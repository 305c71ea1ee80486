import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// The sidebar: the rows of the conversation list, the selected row
// highlighted, archiving through a row's context menu or the button shown while
// the pointer rests on it, and a placeholder while the list is empty (loading,
// failed or simply empty).
Item {
    id: view

    required property ConversationListModel model
    property SessionModel session: null
    // The selected conversation's id, or undefined. The owner of the selection
    // binds it; the list only asks for changes through selectionRequested.
    property var selectedId

    readonly property alias list: list

    // A click asks for its row; archiving the selected row asks for none
    // (undefined).
    signal selectionRequested(var conversationId)

    function archive(conversationId) {
        if (view.selectedId === conversationId)
            view.selectionRequested(undefined)
        if (view.session && view.session.isLoggedIn)
            view.model.archive(conversationId)
    }

    Menu {
        id: rowMenu
        objectName: "zeilenMenue"
        property var conversationId

        MenuItem {
            objectName: "archivierenEintrag"
            text: "Archivieren"
            onTriggered: view.archive(rowMenu.conversationId)
        }
    }

    ListView {
        id: list
        objectName: "conversationList"
        anchors.fill: parent
        clip: true
        model: view.model
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        delegate: ItemDelegate {
            id: entry

            required property var conversationId
            required property string kind
            required property string title
            required property var unreadCount
            required property var lastMessage
            required property var lastMessageAt
            required property var avatarPath
            required property bool muted
            required property bool pinned
            required property bool isOnline

            objectName: "zeile-" + conversationId
            width: ListView.view.width
            padding: 0
            leftPadding: 10
            rightPadding: 10
            hoverEnabled: true
            highlighted: view.selectedId === conversationId

            // The archive button shows once the pointer rests on the row: a
            // press that arrives with the pointer opens the chat, never
            // archives it.
            property bool pointerRests: false
            onHoveredChanged: {
                pointerRests = false
                if (hovered)
                    restTimer.restart()
                else
                    restTimer.stop()
            }
            Timer {
                id: restTimer
                interval: 400
                onTriggered: entry.pointerRests = entry.hovered
            }
            ListView.onReused: {
                pointerRests = false
                restTimer.stop()
            }
            Accessible.name: title

            contentItem: ConversationRow {
                session: view.session
                kind: entry.kind
                title: entry.title
                unreadCount: entry.unreadCount
                lastMessage: entry.lastMessage
                lastMessageAt: entry.lastMessageAt
                avatarPath: entry.avatarPath
                muted: entry.muted
                pinned: entry.pinned
                isOnline: entry.isOnline
                actionShown: entry.hovered && entry.pointerRests
                background: AppPalette.surface
            }

            onClicked: view.selectionRequested(conversationId)

            background: Rectangle {
                color: entry.highlighted ? AppPalette.selection
                                         : entry.down ? AppPalette.pressed : AppPalette.surface
            }

            ContextMenuArea {
                onTapped: {
                    rowMenu.conversationId = entry.conversationId
                    rowMenu.popup()
                }
            }

            SymbolButton {
                objectName: "archivierenKnopf"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                visible: entry.hovered && entry.pointerRests
                glyph: "\u{1F5C4}"
                glyphSize: 15
                help: "Archivieren"
                background: Rectangle {
                    radius: 6
                    color: AppPalette.control
                    border.width: 1
                    border.color: AppPalette.separator
                }
                onClicked: view.archive(entry.conversationId)
            }
        }
    }

    Item {
        objectName: "platzhalter"
        anchors.fill: parent
        visible: view.model.count === 0

        BusyIndicator {
            objectName: "laedt"
            anchors.centerIn: parent
            running: visible
            visible: view.model.isLoading
        }

        ColumnLayout {
            objectName: "fehler"
            anchors.centerIn: parent
            width: Math.min(parent.width - 32, 260)
            visible: !view.model.isLoading && view.model.hasErrorMessage
            spacing: 6

            PlainLabel {
                Layout.alignment: Qt.AlignHCenter
                text: "\u26A0"
                font.pixelSize: 32
                color: AppPalette.secondary
            }
            PlainLabel {
                objectName: "fehlerTitel"
                Layout.alignment: Qt.AlignHCenter
                text: "Fehler"
                font.pixelSize: 17
                font.bold: true
            }
            PlainLabel {
                objectName: "fehlerText"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: view.model.errorMessage
                wrapMode: Text.Wrap
                color: AppPalette.secondary
            }
        }

        ColumnLayout {
            objectName: "leer"
            anchors.centerIn: parent
            visible: !view.model.isLoading && !view.model.hasErrorMessage
            spacing: 6

            PlainLabel {
                Layout.alignment: Qt.AlignHCenter
                text: "\u{1F4E5}"
                font.pixelSize: 32
                color: AppPalette.secondary
            }
            PlainLabel {
                objectName: "leerTitel"
                Layout.alignment: Qt.AlignHCenter
                text: "Keine Chats"
                font.pixelSize: 17
                font.bold: true
            }
        }
    }
}
