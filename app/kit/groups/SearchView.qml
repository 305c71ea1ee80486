import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// Message search: hits appear after a short pause in typing, or at once on
// Return; a hit opens its conversation through the main window and closes
// the sheet.
SheetPopup {
    id: sheet

    required property var session

    readonly property alias model: searchModel

    signal openRequested(var conversationId)

    width: 440
    height: 500

    SearchModel {
        id: searchModel
        session: sheet.session
    }

    contentItem: ColumnLayout {
        spacing: 0

        SheetHeader {
            title: "Suche"
            onCloseClicked: sheet.close()
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            implicitHeight: searchRow.implicitHeight + 16
            radius: 8
            color: ChatStyle.withAlpha(ChatStyle.secondary, 0.12)

            RowLayout {
                id: searchRow
                anchors.fill: parent
                anchors.margins: 8
                spacing: 6
                PlainText {
                    text: "🔍"
                    font.pixelSize: ChatStyle.callout
                    color: ChatStyle.secondary
                }
                TextField {
                    id: field
                    objectName: "searchField"
                    Layout.fillWidth: true
                    placeholderText: "Nachrichten durchsuchen…"
                    font.pixelSize: ChatStyle.body
                    background: Item {}
                    focus: true
                    onTextEdited: searchModel.query = text
                    onAccepted: searchModel.submit()
                }
                BusyIndicator {
                    objectName: "searchSpinner"
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                    visible: searchModel.isSearching
                    running: visible
                }
            }
        }

        PlainText {
            objectName: "tooShortHint"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 4
            visible: searchModel.showsTooShortHint
            text: "Mindestens 2 Zeichen eingeben"
            font.pixelSize: ChatStyle.callout
            color: ChatStyle.secondary
        }
        SheetErrorText {
            objectName: "searchError"
            Layout.topMargin: 4
            text: searchModel.errorMessage
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 6
            clip: true

            ListView {
                id: hits
                objectName: "searchHits"
                anchors.fill: parent
                model: searchModel.results
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: ItemDelegate {
                    id: hit
                    required property var messageId
                    required property var conversationId
                    required property string userName
                    required property string body
                    required property string convName
                    required property string time
                    objectName: "hit_" + messageId
                    width: hits.width
                    onClicked: {
                        sheet.openRequested(conversationId)
                        sheet.close()
                    }
                    contentItem: ColumnLayout {
                        spacing: 2
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            NameText {
                                text: hit.userName
                                font.pixelSize: ChatStyle.callout
                                font.bold: true
                                color: ChatStyle.primary
                            }
                            NameText {
                                objectName: "hitConversation"
                                visible: hit.convName.length > 0
                                text: "· " + hit.convName
                                font.pixelSize: ChatStyle.caption
                                color: ChatStyle.secondary
                            }
                            Item { Layout.fillWidth: true }
                            PlainText {
                                text: hit.time
                                font.pixelSize: ChatStyle.caption2
                                color: ChatStyle.secondary
                            }
                        }
                        PlainText {
                            Layout.fillWidth: true
                            text: hit.body
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            font.pixelSize: ChatStyle.callout
                            color: ChatStyle.secondary
                        }
                    }
                }
            }
            EmptyListState {
                objectName: "noHits"
                anchors.centerIn: parent
                visible: searchModel.searched && hits.count === 0 && !searchModel.isSearching
                glyph: "🔍"
                title: "Keine Treffer"
            }
        }
    }
}
