import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Tavrin.Kit

// The settings form: profile, saved servers, colour scheme, the account
// lists, unlocking, voice auto-play, version information and sign-out.
Page {
    id: view
    objectName: "settingsView"

    required property SessionModel session
    // The stack the account lists are pushed on.
    property StackView stack: null

    signal closeRequested

    readonly property alias form: form
    readonly property alias removalQuestion: removalQuestion
    // The height that shows the whole form without scrolling.
    readonly property real neededHeight: header.implicitHeight + formColumn.implicitHeight
    readonly property color secondaryText: AppPalette.secondary

    background: Rectangle { color: AppPalette.window }

    SettingsForm {
        id: form
        session: view.session
        onCloseRequested: view.closeRequested()
    }

    StackView.onActivated: form.shown()
    Component.onCompleted: form.shown()

    header: ToolBar {
        implicitHeight: 40
        background: Rectangle { color: AppPalette.bar }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 8
            PlainLabel {
                text: "Einstellungen"
                font.pixelSize: TextStyles.title2
                font.bold: true
                Layout.fillWidth: true
            }
            PlainButton {
                objectName: "fertig"
                text: "Fertig"
                font.bold: true
                onClicked: view.closeRequested()
            }
        }
    }

    component SectionHeader: PlainLabel {
        Layout.topMargin: 14
        Layout.leftMargin: 4
        font.pixelSize: TextStyles.callout
        font.bold: true
        color: view.secondaryText
    }
    component Section: Rectangle {
        default property alias rows: rowsColumn.data
        Layout.fillWidth: true
        implicitHeight: rowsColumn.implicitHeight + 12
        radius: 8
        color: AppPalette.surface
        border.width: 1
        border.color: AppPalette.midlight
        ColumnLayout {
            id: rowsColumn
            anchors.fill: parent
            anchors.margins: 6
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 6
        }
    }
    component ValueRow: RowLayout {
        property string label
        property string value
        Layout.fillWidth: true
        PlainLabel { text: parent.label }
        Item { Layout.fillWidth: true }
        PlainLabel {
            text: parent.value
            color: view.secondaryText
            elide: Text.ElideMiddle
            Layout.maximumWidth: 300
        }
    }
    component Footer: PlainLabel {
        Layout.fillWidth: true
        Layout.leftMargin: 4
        font.pixelSize: TextStyles.footnote + 1
        color: view.secondaryText
        wrapMode: Text.Wrap
    }

    ScrollView {
        id: scroller
        objectName: "settingsScroller"
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            id: formColumn
            width: scroller.availableWidth - 32
            x: 16
            spacing: 4

            SectionHeader { text: "Profil" }
            Section {
                RowLayout {
                    objectName: "bildZeile"
                    spacing: 12
                    Item {
                        implicitWidth: 56
                        implicitHeight: 56
                        ServerPicture {
                            id: profilbild
                            objectName: "profilbild"
                            anchors.fill: parent
                            // Until it is there, and when it cannot be had, the placeholder.
                            visible: status === ServerPicture.Ready
                            round: true
                            session: view.session
                            path: view.session.user.avatar ?? ""
                        }
                        Rectangle {
                            objectName: "profilbildPlatzhalter"
                            anchors.fill: parent
                            visible: !profilbild.visible
                            radius: 28
                            color: view.secondaryText
                            PlainLabel {
                                anchors.centerIn: parent
                                text: "\u{1F464}"
                                font.pixelSize: 28
                                color: AppPalette.surface
                            }
                        }
                    }
                    BorderedButton {
                        objectName: "bildAendern"
                        text: "Bild ändern"
                        onClicked: {
                            pictureDialog.active = true
                            pictureDialog.item.open()
                        }
                    }
                    BusyIndicator {
                        objectName: "bildLaeuft"
                        visible: form.uploadingAvatar
                        running: visible
                        implicitWidth: 24
                        implicitHeight: 24
                    }
                    Item { Layout.fillWidth: true }
                }
                ValueRow {
                    objectName: "nameZeile"
                    label: "Name"
                    value: view.session.user.name ?? "—"
                }
                ValueRow {
                    objectName: "emailZeile"
                    visible: (view.session.user.email ?? "") !== ""
                    label: "E-Mail"
                    value: view.session.user.email ?? ""
                }
                TextArea {
                    textFormat: TextEdit.PlainText
                    id: statusField
                    objectName: "statusFeld"
                    Layout.fillWidth: true
                    placeholderText: "Status"
                    wrapMode: TextEdit.Wrap
                    background: Rectangle {
                        radius: 6
                        color: AppPalette.surface
                        border.width: statusField.activeFocus ? 2 : 1
                        border.color: statusField.activeFocus ? AppPalette.accent
                                                              : AppPalette.separator
                    }
                    text: form.statusText
                    onTextChanged: form.statusText = text
                }
                RowLayout {
                    Item { Layout.fillWidth: true }
                    BusyIndicator {
                        visible: form.savingProfile
                        running: visible
                        implicitWidth: 20
                        implicitHeight: 20
                    }
                    BorderedButton {
                        objectName: "statusSpeichern"
                        visible: !form.savingProfile
                        text: "Status speichern"
                        enabled: form.canSaveStatus
                        onClicked: form.saveStatus()
                    }
                }
            }

            SectionHeader { text: "Server" }
            Section {
                Repeater {
                    model: form.serverRows
                    delegate: ServerRow {}
                }
                PlainButton {
                    objectName: "serverHinzufuegen"
                    text: "+  Server hinzufügen"
                    Layout.topMargin: 2
                    Layout.bottomMargin: 2
                    onClicked: addServerLoader.active = true
                }
            }

            SectionHeader { text: "Darstellung" }
            Section {
                RowLayout {
                    PlainLabel {
                        text: "Erscheinungsbild"
                        Layout.fillWidth: true
                    }
                    ComboBox {
                        objectName: "erscheinungsbild"
                        textRole: "text"
                        valueRole: "value"
                        model: [{ value: "system", text: "System" },
                                { value: "light", text: "Hell" },
                                { value: "dark", text: "Dunkel" }]
                        // A drawn arrow: the style's picture of it leaks its texture
                        // once this window closes (Qt 6.4).
                        indicator: PlainLabel {
                            x: parent.width - width - parent.rightPadding
                            y: (parent.height - height) / 2
                            text: "\u25BE"
                            color: AppPalette.secondary
                        }
                        Component.onCompleted: currentIndex = indexOfValue(view.session.appearance)
                        onActivated: view.session.appearance = currentValue
                    }
                }
            }

            SectionHeader { text: "Konto" }
            Section {
                Repeater {
                    model: [{ art: AccountListModel.Geraete, text: "Verbundene Geräte", symbol: "\u{1F4BB}" },
                            { art: AccountListModel.Blockierte, text: "Blockierte Nutzer", symbol: "\u{1F6AB}" },
                            { art: AccountListModel.Archiv, text: "Archivierte Chats", symbol: "\u{1F5C3}" }]
                    delegate: PlainItemDelegate {
                        required property var modelData
                        objectName: "konto_" + modelData.art
                        Layout.fillWidth: true
                        text: modelData.symbol + "  " + modelData.text + "   \u203A"
                        onClicked: view.stack.push(accountListComponent, { art: modelData.art })
                    }
                }
            }

            SectionHeader { text: "Sicherheit" }
            Section {
                Switch {
                    objectName: "biometrie"
                    text: "Biometrisch entsperren"
                    enabled: view.session.biometricAvailable
                    checked: view.session.biometricEnabled
                    onToggled: view.session.biometricEnabled = checked
                }
            }
            Footer { text: form.biometricFooter }

            SectionHeader { text: "Sprachnachrichten" }
            Section {
                // Bound to the coordinator's own value: a change made elsewhere shows here.
                Switch {
                    objectName: "autoPlayNext"
                    text: "Sprachnachrichten automatisch abspielen"
                    checked: VoicePlaybackCoordinator.autoPlayNextEnabled
                    onToggled: VoicePlaybackCoordinator.autoPlayNextEnabled = checked
                }
            }
            Footer {
                text: "Ist eine Sprachnachricht zu Ende, wird die nächste ungehörte "
                      + "Sprachnachricht desselben Chats automatisch abgespielt."
            }

            SectionHeader { text: "Info" }
            Section {
                ValueRow { label: "App"; value: view.session.brandName }
                ValueRow { objectName: "version"; label: "Version"; value: form.appVersion }
                ValueRow { label: "Kern"; value: form.coreVersion }
                ValueRow { label: "Plattform"; value: form.platform }
            }

            Section {
                Layout.topMargin: 14
                Layout.bottomMargin: 16
                PlainButton {
                    objectName: "abmelden"
                    text: "Abmelden"
                    textColor: AppPalette.red
                    Layout.alignment: Qt.AlignHCenter
                    onClicked: form.signOut()
                }
            }
        }
    }

    // One saved server. A click anywhere on the row switches to it; removing
    // it is a button of its own beside the row, always shown (nothing appears
    // under the pointer as it arrives), or the row's context menu, and asks
    // first. The active server offers neither.
    component ServerRow: RowLayout {
        id: row
        required property var modelData
        objectName: "serverZeile_" + modelData.name
        Layout.fillWidth: true
        spacing: 8

        ItemDelegate {
            id: choice
            objectName: "server_" + row.modelData.name
            Layout.fillWidth: true
            padding: 4
            onClicked: form.chooseServer(row.modelData.url)
            ContextMenuArea {
                enabled: !row.modelData.active
                onTapped: rowMenu.popup()
            }
            Menu {
                id: rowMenu
                objectName: "serverMenue"
                MenuItem {
                    objectName: "entfernenEintrag"
                    text: "Entfernen…"
                    onTriggered: view.askRemoval(row.modelData)
                }
            }
            contentItem: RowLayout {
                PlainLabel {
                    text: row.modelData.name
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                }
                PlainLabel {
                    objectName: "aktiv"
                    visible: row.modelData.active
                    text: "\u2713"
                    color: AppPalette.accent
                    font.bold: true
                }
            }
        }
        BorderedButton {
            objectName: "entfernen"
            visible: !row.modelData.active
            text: "Entfernen…"
            textColor: AppPalette.red
            onClicked: view.askRemoval(row.modelData)
        }
    }

    // Asks before a saved server is forgotten: its sign-in on this device ends.
    function askRemoval(server) {
        removalQuestion.url = server.url
        removalQuestion.name = server.name
        removalQuestion.open()
    }
    ConfirmDialog {
        id: removalQuestion
        objectName: "entfernenFrage"
        property string url
        property string name
        title: "„" + name + "“ entfernen?"
        message: "Deine Anmeldung an diesem Server endet auf diesem Gerät."
        actionText: "Entfernen"
        onConfirmed: form.removeServer(url)
    }

    // Made when first asked for: a file dialog is costly to build.
    Loader {
        id: pictureDialog
        active: false
        sourceComponent: FileDialog {
            title: "Bild ändern"
            nameFilters: ["Bilder (*.png *.jpg *.jpeg *.gif *.webp *.bmp *.heic)"]
            onAccepted: view.form.pickPicture(selectedFile)
        }
    }

    Component {
        id: accountListComponent
        AccountListPage {
            session: view.session
            stack: view.stack
        }
    }

    Loader {
        id: addServerLoader
        objectName: "addServerLoader"
        active: false
        sourceComponent: AddServerSheet {
            session: view.session
            onClosed: addServerLoader.active = false
        }
    }
}
