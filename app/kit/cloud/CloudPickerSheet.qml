import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// "Aus der File-Cloud": browse folders or search files; per file the core's
// verdict says whether it goes as a copy ("Senden"), only as a share
// ("Freigeben") or not at all ("—") and why. The sheet sends nothing itself:
// it hands the choice to its owner and closes.
SheetPopup {
    id: sheet

    required property var session
    property bool verschluesselt: false
    readonly property alias model: browser
    // The file whose share waits for the end-to-end confirmation, or undefined.
    property var e2eFrage: undefined

    signal kopie(var file, var caption)
    signal freigabe(var file)
    signal ordnerFreigabe(var folder)

    width: 560
    height: 460

    CloudBrowserModel {
        id: browser
        session: sheet.session
        verschluesselt: sheet.verschluesselt
    }

    onOpened: browser.start()

    function sendeKopie(file) {
        kopie(file, caption.text.length > 0 ? caption.text : undefined)
        close()
    }
    function gibFrei(file, leavesE2e) {
        if (leavesE2e) {
            e2eFrage = file
            e2eAlert.open()
            return
        }
        freigabe(file)
        close()
    }

    contentItem: ColumnLayout {
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.topMargin: 12
            Layout.bottomMargin: 8
            PlainText {
                text: "Aus der File-Cloud"
                font.pixelSize: ChatStyle.headline
                font.bold: true
                color: ChatStyle.primary
            }
            Item { Layout.fillWidth: true }
            PlainText {
                objectName: "quotaText"
                visible: browser.quotaText.length > 0
                text: browser.quotaText
                font.pixelSize: ChatStyle.caption
                color: ChatStyle.secondary
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.bottomMargin: 8
            spacing: 8
            CloudSymbol {
                name: "magnifyingglass"
                font.pixelSize: ChatStyle.callout
            }
            TextField {
                id: searchField
                objectName: "cloudSearch"
                Layout.fillWidth: true
                placeholderText: "Suchen (ab zwei Zeichen) …"
                text: browser.suchtext
                onTextEdited: browser.suchtext = text
                onAccepted: browser.suche()
            }
            PlainButton {
                objectName: "searchClear"
                visible: browser.sucht
                text: "✖"
                textColor: ChatStyle.secondary
                Accessible.name: "Suche leeren"
                onClicked: browser.sucheLeeren()
            }
        }

        Flow {
            id: crumbs
            objectName: "breadcrumbs"
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.bottomMargin: 8
            visible: !browser.sucht
            spacing: 4
            PlainButton {
                objectName: "crumbRoot"
                text: "Cloud"
                onClicked: browser.zurWurzel()
            }
            Repeater {
                model: browser.pfad
                delegate: Row {
                    id: crumb
                    required property var modelData
                    required property int index
                    spacing: 4
                    PlainText {
                        id: crumbMark
                        anchors.verticalCenter: parent.verticalCenter
                        text: "›"
                        font.pixelSize: ChatStyle.caption2
                        color: ChatStyle.secondary
                    }
                    PlainButton {
                        objectName: "crumb_" + index
                        // A folder's name longer than the line is cut, not drawn past it.
                        width: Math.min(implicitWidth, crumbs.width - crumbMark.width - crumb.spacing)
                        text: modelData.name
                        onClicked: browser.zuKrume(index)
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: ChatStyle.withAlpha(ChatStyle.secondary, 0.25)
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "cloudLoading"
                anchors.centerIn: parent
                visible: browser.zustand === CloudBrowserModel.Laedt
                running: visible
            }

            ColumnLayout {
                objectName: "cloudError"
                anchors.centerIn: parent
                width: parent.width - 40
                visible: browser.zustand === CloudBrowserModel.Fehler
                spacing: 10
                CloudSymbol {
                    Layout.alignment: Qt.AlignHCenter
                    name: "exclamationmark.triangle"
                    font.pixelSize: ChatStyle.title2 * 2
                }
                PlainText {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: browser.fehlerText
                    color: ChatStyle.secondary
                }
                Button {
                    objectName: "cloudRetry"
                    Layout.alignment: Qt.AlignHCenter
                    text: "Erneut versuchen"
                    onClicked: browser.start()
                }
            }

            ColumnLayout {
                objectName: "cloudUnavailable"
                anchors.centerIn: parent
                width: parent.width - 40
                visible: browser.zustand === CloudBrowserModel.Ruht
                         && browser.nichtVerfuegbarText.length > 0
                spacing: 10
                CloudSymbol {
                    Layout.alignment: Qt.AlignHCenter
                    name: "icloud.slash"
                    font.pixelSize: ChatStyle.title2 * 2
                }
                PlainText {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: browser.nichtVerfuegbarText
                    color: ChatStyle.secondary
                }
            }

            ListView {
                id: liste
                objectName: "cloudList"
                anchors.fill: parent
                visible: browser.zustand === CloudBrowserModel.Ruht
                         && browser.nichtVerfuegbarText.length === 0
                clip: true
                model: browser.dateien
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                header: Column {
                    width: liste.width
                    readonly property bool zeigtOrdner: !browser.sucht && browser.ordner.length > 0
                    SectionTitle {
                        visible: parent.zeigtOrdner
                        text: "Ordner"
                    }
                    Repeater {
                        model: parent.zeigtOrdner ? browser.ordner : []
                        delegate: FolderRow {}
                    }
                    SectionTitle {
                        text: browser.sucht ? "Treffer" : "Dateien"
                    }
                    PlainText {
                        objectName: "noFiles"
                        visible: liste.count === 0
                        x: 14
                        height: visible ? 30 : 0
                        verticalAlignment: Text.AlignVCenter
                        text: browser.sucht ? "Nichts gefunden." : "Dieser Ordner ist leer."
                        color: ChatStyle.secondary
                    }
                }
                delegate: CloudFileRow {
                    width: liste.width
                    onSendCopy: record => sheet.sendeKopie(record)
                    onShare: (record, leavesE2e) => sheet.gibFrei(record, leavesE2e)
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: ChatStyle.withAlpha(ChatStyle.secondary, 0.25)
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            TextField {
                id: caption
                objectName: "cloudCaption"
                Layout.fillWidth: true
                placeholderText: "Beschriftung (optional)"
            }
            Button {
                objectName: "cloudClose"
                text: "Schliessen"
                onClicked: sheet.close()
            }
        }
    }

    Dialog {
        id: e2eAlert
        objectName: "e2eAlert"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 380
        title: "Diese Datei verlässt die Ende-zu-Ende-Verschlüsselung"
        PlainLabel {
            width: parent.width
            wrapMode: Text.Wrap
            text: "Eine Freigabe zeigt auf die Datei in deiner File-Cloud. Sie liegt dort "
                  + "unverschlüsselt, und jeder Abruf wird protokolliert — anders als ein Anhang "
                  + "in diesem Chat."
        }
        footer: DialogButtonBox {
            Button {
                objectName: "e2eCancel"
                text: "Abbrechen"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "e2eConfirm"
                text: "Trotzdem freigeben"
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: {
            const file = sheet.e2eFrage
            sheet.e2eFrage = undefined
            if (file !== undefined) {
                sheet.freigabe(file)
                sheet.close()
            }
        }
        onClosed: sheet.e2eFrage = undefined
    }

    component SectionTitle: PlainText {
        x: 14
        height: visible ? 26 : 0
        verticalAlignment: Text.AlignBottom
        font.pixelSize: ChatStyle.caption
        font.bold: true
        color: ChatStyle.secondary
    }

    component FolderRow: ItemDelegate {
        id: folderRow
        required property var modelData
        objectName: "folder_" + modelData.id
        width: liste.width
        onClicked: browser.oeffneOrdner(modelData.id, modelData.name)
        contentItem: RowLayout {
            spacing: 8
            CloudSymbol {
                name: "folder"
                font.pixelSize: ChatStyle.body
            }
            Text {
                text: folderRow.modelData.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                Layout.fillWidth: true
                color: ChatStyle.primary
            }
            PlainText {
                visible: !folderRow.modelData.mine
                text: "freigegeben"
                font.pixelSize: ChatStyle.caption2
                color: ChatStyle.secondary
            }
            PlainButton {
                objectName: "shareFolder_" + folderRow.modelData.id
                visible: browser.kannFreigeben
                text: "Freigeben"
                font.pixelSize: ChatStyle.caption
                onClicked: {
                    sheet.ordnerFreigabe(folderRow.modelData)
                    sheet.close()
                }
            }
            PlainText {
                text: "›"
                font.pixelSize: ChatStyle.caption
                color: ChatStyle.secondary
            }
        }
    }
}
