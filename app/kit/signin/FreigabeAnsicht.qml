import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// A sign-in waiting for approval on the user's phone: the number to pick
// there, the QR code and typed code as other ways, and the ways out. Every
// word comes from the session's sign-in texts.
Item {
    id: view
    objectName: "freigabeAnsicht"

    required property SessionModel session
    // The request shown: "numberText", "codeGrouped" and "qr".
    required property var approval
    // The section with the QR code and the typed code is open.
    property bool andereWege: false

    readonly property var texte: session.anmeldeTexte
    readonly property bool abgelaufen: session.freigabeAbgelaufen
    readonly property color secondaryText: TextStyles.secondary(palette.windowText)

    implicitWidth: Math.min(360, column.implicitWidth)
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column
        width: Math.min(360, view.width)
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 14

        PlainLabel {
            objectName: "title"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: column.width
            text: view.texte.title
            font.pixelSize: TextStyles.title3
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        // The request ran out.
        PlainLabel {
            objectName: "expired"
            Layout.fillWidth: true
            visible: view.abgelaufen
            text: view.texte.expired
            font.pixelSize: TextStyles.callout
            color: view.secondaryText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        ProminentButton {
            objectName: "renewProminent"
            Layout.alignment: Qt.AlignHCenter
            visible: view.abgelaufen
            text: view.texte.renew
            enabled: !view.session.isWorking
            onClicked: view.session.freigabeErneuern()
        }

        // The request is open.
        PlainLabel {
            objectName: "numberHint"
            Layout.fillWidth: true
            visible: !view.abgelaufen
            text: view.texte.numberHint
            font.pixelSize: TextStyles.callout
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        PlainLabel {
            objectName: "freigabe-zahl"
            Layout.alignment: Qt.AlignHCenter
            visible: !view.abgelaufen
            text: view.approval.numberText
            font.pixelSize: 64
            font.bold: true
            Accessible.role: Accessible.StaticText
            Accessible.name: view.texte.numberHint + " " + view.approval.numberText
        }
        RowLayout {
            objectName: "progressLine"
            Layout.alignment: Qt.AlignHCenter
            visible: !view.abgelaufen
            spacing: 8

            BusyIndicator {
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: 16
                implicitHeight: 16
                padding: 0
                running: parent.visible
            }
            PlainLabel {
                objectName: "progressText"
                Layout.alignment: Qt.AlignVCenter
                text: view.session.freigabeBestaetigt ? view.texte.approved : view.texte.waiting
                font.pixelSize: TextStyles.callout
                color: view.secondaryText
            }
        }
        ColumnLayout {
            objectName: "otherWays"
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            Layout.maximumWidth: 320
            visible: !view.abgelaufen
            spacing: 6

            AbstractButton {
                objectName: "otherWaysToggle"
                Layout.fillWidth: true
                checkable: true
                checked: view.andereWege
                onToggled: view.andereWege = checked
                text: view.texte.otherWays
                Accessible.role: Accessible.Button
                contentItem: RowLayout {
                    spacing: 6
                    PlainLabel {
                        text: "▶"
                        font.pixelSize: 8
                        rotation: view.andereWege ? 90 : 0
                        color: view.secondaryText
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: view.texte.otherWays
                        font.pixelSize: TextStyles.body
                    }
                }
            }
            ColumnLayout {
                objectName: "otherWaysContent"
                Layout.fillWidth: true
                visible: view.andereWege
                spacing: 10

                PlainLabel {
                    Layout.fillWidth: true
                    text: view.texte.qrHint
                    font.pixelSize: TextStyles.footnote
                    color: view.secondaryText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
                QrBild {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 180
                    Layout.preferredHeight: 180
                    text: view.approval.qr
                }
                TextEdit {
                    textFormat: TextEdit.PlainText
                    objectName: "freigabe-code"
                    Layout.alignment: Qt.AlignHCenter
                    text: view.approval.codeGrouped
                    readOnly: true
                    selectByMouse: true
                    font.family: "monospace"
                    font.pixelSize: TextStyles.title2
                    font.bold: true
                    color: view.palette.windowText
                    selectionColor: view.palette.highlight
                    selectedTextColor: view.palette.highlightedText
                    Accessible.name: view.approval.codeGrouped
                }
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 6

            PlainButton {
                objectName: "renewButton"
                Layout.alignment: Qt.AlignHCenter
                visible: !view.abgelaufen
                text: view.texte.renew
                enabled: !view.session.isWorking
                onClicked: view.session.freigabeErneuern()
            }
            PlainButton {
                objectName: "useCodeButton"
                Layout.alignment: Qt.AlignHCenter
                text: view.texte.useCode
                onClicked: view.session.codeStattHandy()
            }
            PlainButton {
                objectName: "cancelButton"
                Layout.alignment: Qt.AlignHCenter
                text: view.texte.cancel
                onClicked: view.session.anmeldungZuruecksetzen()
            }
        }
    }
}
