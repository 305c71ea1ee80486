import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// One account list of the settings window (devices, blocked users, archived
// chats), pushed on the settings stack; it loads each time it is shown.
Page {
    id: page
    objectName: "accountListPage"

    required property SessionModel session
    property StackView stack: null
    property alias art: list.art
    readonly property alias list: list

    background: Rectangle { color: AppPalette.window }

    AccountListModel {
        id: list
        session: page.session
    }

    StackView.onActivated: list.load()

    header: ToolBar {
        implicitHeight: 40
        background: Rectangle { color: AppPalette.bar }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 12
            PlainButton {
                objectName: "zurueck"
                text: "\u2039 Einstellungen"
                onClicked: page.stack.pop()
            }
            PlainLabel {
                objectName: "titel"
                text: list.title
                font.pixelSize: TextStyles.title3
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            Item { implicitWidth: 90 }
        }
    }

    ListView {
        id: rows
        objectName: "accountRows"
        anchors.fill: parent
        anchors.margins: 12
        clip: true
        spacing: 2
        model: list

        header: PlainLabel {
            objectName: "fehler"
            width: rows.width
            visible: list.hasErrorText
            height: visible ? implicitHeight + 8 : 0
            text: list.errorText
            color: AppPalette.red
            wrapMode: Text.Wrap
        }

        delegate: ItemDelegate {
            id: row
            required property int index
            required property var rowId
            required property string title
            required property string info
            required property bool isCurrent
            required property bool canAct
            objectName: "zeile_" + index
            width: rows.width
            hoverEnabled: true
            highlighted: ListView.isCurrentItem
            onClicked: rows.currentIndex = index
            background: Rectangle {
                color: row.highlighted ? AppPalette.selection : AppPalette.surface
                radius: 6
            }
            ContextMenuArea {
                enabled: row.canAct
                onTapped: rowMenu.popup()
            }
            Menu {
                id: rowMenu
                PlainMenuItem {
                    text: list.actionText
                    onTriggered: list.act(row.rowId)
                }
            }
            contentItem: RowLayout {
                spacing: 8
                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    RowLayout {
                        Layout.fillWidth: true
                        PlainLabel {
                            text: row.title
                            font.pixelSize: TextStyles.body
                            font.bold: list.art === AccountListModel.Geraete
                            elide: Text.ElideRight
                            // A long name gives way; the badge stays beside it.
                            Layout.fillWidth: true
                            Layout.maximumWidth: Math.ceil(implicitWidth)
                        }
                        PlainLabel {
                            objectName: "diesesGeraet"
                            visible: row.isCurrent
                            text: "Dieses Gerät"
                            font.pixelSize: TextStyles.footnote
                            leftPadding: 6
                            rightPadding: 6
                            topPadding: 2
                            bottomPadding: 2
                            background: Rectangle {
                                radius: height / 2
                                color: Qt.rgba(AppPalette.accent.r, AppPalette.accent.g,
                                               AppPalette.accent.b, 0.2)
                            }
                        }
                    }
                    PlainLabel {
                        objectName: "info"
                        visible: row.info !== ""
                        text: row.info
                        font.pixelSize: TextStyles.callout
                        color: AppPalette.secondary
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                }
                // Devices offer their action on hover or selection; the other
                // lists always show theirs.
                BorderedButton {
                    objectName: "aktion"
                    visible: row.canAct && (list.art !== AccountListModel.Geraete
                                            || row.hovered || row.highlighted)
                    text: list.actionText
                    textColor: list.art === AccountListModel.Geraete
                                        ? AppPalette.red : AppPalette.primary
                    onClicked: list.act(row.rowId)
                }
            }
        }

        footer: PlainLabel {
            objectName: "leer"
            width: rows.width
            visible: list.showsEmptyText
            topPadding: 8
            text: list.emptyText
            color: AppPalette.secondary
        }
    }

    BusyIndicator {
        objectName: "laedt"
        anchors.centerIn: parent
        visible: list.loading
        running: visible
    }
}
