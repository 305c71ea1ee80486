import QtQuick
import Tavrin.Kit

// The group sheets the chat pane presents from its toolbar: group
// information and channels. Each exists while its state is set, is built with
// the conversation record as it is at that moment, and resets the state when
// it closes.
Item {
    id: sheets

    required property var session
    required property var conversation
    property var currentUserId
    // The main window's: removes the conversation's row.
    property var goneHandler: null

    property bool showGroupInfo: false
    property bool showChannels: false

    readonly property var groupInfoSheet: groupLoader.item ? groupLoader.item.sheet : null
    readonly property var channelsSheet: channelsLoader.item ? channelsLoader.item.sheet : null

    signal openConversation(var id)

    Loader {
        id: groupLoader
        active: sheets.showGroupInfo
        sourceComponent: Item {
            readonly property alias sheet: groupSheet
            GroupInfoView {
                id: groupSheet
                objectName: "groupInfo"
                session: sheets.session
                conversation: Object.assign({}, sheets.conversation)
                currentUserId: sheets.currentUserId
                goneHandler: sheets.goneHandler
                onClosed: Qt.callLater(() => { sheets.showGroupInfo = false })
            }
        }
    }
    Loader {
        id: channelsLoader
        active: sheets.showChannels
        sourceComponent: Item {
            readonly property alias sheet: channelsSheet
            ChannelsView {
                id: channelsSheet
                objectName: "channels"
                session: sheets.session
                group: Object.assign({}, sheets.conversation)
                onOpenRequested: id => sheets.openConversation(id)
                onClosed: Qt.callLater(() => { sheets.showChannels = false })
            }
        }
    }
}
