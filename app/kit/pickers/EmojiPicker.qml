import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// The emoji sheet: five fixed groups; a tap reports the emoji once and
// closes, "Fertig" closes without one. What the emoji is for is the owner's
// business.
SheetPopup {
    id: sheet

    signal picked(string emoji)

    // As many 38-point cells per line as the width takes, 6 points apart.
    readonly property real cellSize: 38
    readonly property real cellSpacing: 6

    width: 340
    height: 420

    function pick(emoji) {
        picked(emoji)
        close()
    }

    contentItem: ColumnLayout {
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            PlainButton {
                objectName: "emojiDone"
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: "Fertig"
                onClicked: sheet.close()
            }
            PlainText {
                anchors.centerIn: parent
                text: "Emoji"
                font.pixelSize: ChatStyle.headline
                font.bold: true
                color: ChatStyle.primary
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: ChatStyle.withAlpha(ChatStyle.secondary, 0.25)
            }
        }

        ScrollView {
            id: scroller
            objectName: "emojiScroller"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            contentHeight: groups.height + 28
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn

            Column {
                id: groups
                x: 14
                y: 14
                width: scroller.availableWidth - 28
                spacing: 14
                readonly property int columns: Math.max(1, Math.floor((width + sheet.cellSpacing)
                                                                   / (sheet.cellSize + sheet.cellSpacing)))
                readonly property real columnWidth: (width - (columns - 1) * sheet.cellSpacing) / columns

                Repeater {
                    model: EmojiCatalog.groups
                    Column {
                        id: group
                        required property var modelData
                        objectName: "group_" + modelData.name
                        width: groups.width
                        spacing: 6
                        PlainText {
                            text: group.modelData.name
                            font.pixelSize: ChatStyle.caption
                            font.bold: true
                            color: ChatStyle.secondary
                        }
                        Grid {
                            columns: groups.columns
                            columnSpacing: sheet.cellSpacing
                            rowSpacing: 6
                            Repeater {
                                model: group.modelData.emoji
                                Item {
                                    id: cell
                                    required property string modelData
                                    width: groups.columnWidth
                                    height: sheet.cellSize
                                    AbstractButton {
                                        objectName: "emoji_" + cell.modelData
                                        anchors.centerIn: parent
                                        width: sheet.cellSize
                                        height: sheet.cellSize
                                        focusPolicy: Qt.NoFocus
                                        Accessible.name: cell.modelData
                                        opacity: pressed ? 0.6 : 1
                                        contentItem: PlainText {
                                            text: cell.modelData
                                            font.pixelSize: 26
                                            horizontalAlignment: Text.AlignHCenter
                                            verticalAlignment: Text.AlignVCenter
                                        }
                                        background: Item {}
                                        onClicked: sheet.pick(cell.modelData)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
