import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// Starts a direct chat or a group. The created conversation goes to
// `createdHandler` (the main window's), also when the sheet was cancelled
// while the request ran.
SheetPopup {
    id: sheet

    required property var session
    property var existingDirectPartnerIds: []
    // Called with the new conversation as a map.
    property var createdHandler: null

    readonly property alias model: chatModel

    width: 400
    height: 480

    NewChatModel {
        id: chatModel
        session: sheet.session
        existingDirectPartnerIds: sheet.existingDirectPartnerIds
    }

    Component.onCompleted: chatModel.load()

    function create() {
        // Held here: the sheet may be gone when the answer comes.
        const handler = sheet.createdHandler
        const self = sheet
        chatModel.create(function (conversation) {
            if (handler)
                handler(conversation)
            if (self)
                self.close()
        })
    }

    contentItem: ColumnLayout {
        spacing: 0

        SheetHeader {
            title: "Neuer Chat"
            closeText: "Abbrechen"
            onCloseClicked: sheet.close()
        }

        // "Typ": a segmented switch between the two modes.
        Rectangle {
            objectName: "chatKind"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            implicitHeight: 28
            radius: 7
            color: ChatStyle.withAlpha(ChatStyle.secondary, 0.15)
            Accessible.name: "Typ"

            Row {
                id: segments
                anchors.fill: parent
                anchors.margins: 2
                Repeater {
                    model: ["Direkt", "Gruppe"]
                    delegate: AbstractButton {
                        required property string modelData
                        required property int index
                        readonly property bool chosen: chatModel.isGroup === (index === 1)
                        objectName: index === 0 ? "kindDirect" : "kindGroup"
                        width: segments.width / 2
                        height: segments.height
                        onClicked: chatModel.isGroup = index === 1
                        background: Rectangle {
                            radius: 6
                            color: parent.chosen ? ChatStyle.textBackground : "transparent"
                            border.width: parent.chosen ? 1 : 0
                            border.color: ChatStyle.withAlpha(ChatStyle.secondary, 0.3)
                        }
                        contentItem: PlainText {
                            text: parent.modelData
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            font.pixelSize: ChatStyle.callout
                            color: ChatStyle.primary
                        }
                    }
                }
            }
        }

        RoundedTextField {
            objectName: "groupName"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 8
            visible: chatModel.isGroup
            placeholderText: "Gruppenname"
            onTextEdited: chatModel.groupName = text
        }
        RoundedTextField {
            objectName: "userSearch"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 8
            Layout.bottomMargin: 4
            placeholderText: "Suchen…"
            // The user types the name first.
            focus: true
            onTextEdited: chatModel.searchText = text
        }
        SheetErrorText {
            objectName: "newChatError"
            text: chatModel.errorMessage
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            ListView {
                id: users
                objectName: "newChatUsers"
                anchors.fill: parent
                model: chatModel.filteredUsers
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: ItemDelegate {
                    objectName: "user_" + model.id
                    width: users.width
                    onClicked: chatModel.toggle(model.id)
                    contentItem: RowLayout {
                        spacing: 6
                        NameText {
                            text: model.name
                            font.pixelSize: ChatStyle.body
                            color: ChatStyle.primary
                        }
                        NameText {
                            visible: model.email.length > 0
                            text: model.email
                            font.pixelSize: ChatStyle.caption
                            color: ChatStyle.secondary
                        }
                        Item { Layout.fillWidth: true }
                        PlainText {
                            objectName: "checkmark"
                            visible: model.selected
                            text: "✔"
                            font.pixelSize: ChatStyle.body
                            color: ChatStyle.accent
                        }
                    }
                }
            }
            BusyIndicator {
                anchors.centerIn: parent
                visible: chatModel.isLoading
                running: visible
            }
            EmptyListState {
                objectName: "noUsers"
                anchors.centerIn: parent
                visible: !chatModel.isLoading && users.count === 0
                glyph: "👥"
                title: "Keine Nutzer"
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: AppPalette.separator
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            Item { Layout.fillWidth: true }
            ProminentButton {
                objectName: "createChat"
                busy: chatModel.isCreating
                text: chatModel.isGroup ? "Gruppe erstellen" : "Chat starten"
                enabled: chatModel.canCreate && !chatModel.isCreating
                onClicked: sheet.create()
            }
        }
    }
}
