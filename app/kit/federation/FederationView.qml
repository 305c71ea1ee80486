import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// Federation for the current server: the own identity (or a form to register
// one), the invites handed out, accepting an invite, and the contacts. Each
// opening makes its own model and loads everything.
SheetPopup {
    id: sheet
    objectName: "federationView"

    required property SessionModel session
    readonly property alias model: fed
    property string maxUses: "1"

    width: 460
    height: 560

    FederationModel {
        id: fed
        session: sheet.session
    }
    onOpened: fed.loadAll()

    component SectionTitle: PlainLabel {
        Layout.topMargin: 10
        font.pixelSize: TextStyles.callout
        font.bold: true
        color: AppPalette.secondary
    }

    // The sheet's own palette: popups do not take the window content's.
    contentItem: AppPane {
        background: null
        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 12
                PlainLabel {
                    text: "\u{1F310}  Föderation"
                    font.pixelSize: TextStyles.title3
                    font.bold: true
                    Layout.fillWidth: true
                }
                PlainButton {
                    objectName: "fertig"
                    text: "Fertig"
                    font.bold: true
                    onClicked: sheet.close()
                }
            }

            PlainLabel {
                objectName: "fehler"
                visible: fed.hasErrorMessage
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                text: fed.errorMessage
                font.pixelSize: TextStyles.callout
                color: AppPalette.red
                wrapMode: Text.Wrap
            }

            ColumnLayout {
                objectName: "nichtAktiviert"
                visible: fed.unavailable
                Layout.fillWidth: true
                Layout.fillHeight: true
                Item { Layout.fillHeight: true }
                PlainLabel {
                    text: "Föderation nicht aktiviert"
                    font.pixelSize: TextStyles.title3
                    font.bold: true
                    Layout.alignment: Qt.AlignHCenter
                }
                PlainLabel {
                    text: "Dieser Server bietet keine Föderation an."
                    color: AppPalette.secondary
                    Layout.alignment: Qt.AlignHCenter
                }
                Item { Layout.fillHeight: true }
            }

            ScrollView {
                id: scroller
                objectName: "abschnitte"
                visible: !fed.unavailable
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth

                ColumnLayout {
                    x: 14
                    width: scroller.availableWidth - 28
                    spacing: 6

                    SectionTitle { text: "Identität" }
                    GridLayout {
                        objectName: "identitaet"
                        visible: fed.hasIdentity
                        columns: 2
                        columnSpacing: 12
                        PlainLabel { text: "Anzeigename" }
                        PlainLabel {
                            text: fed.identity.displayName ?? ""
                            color: AppPalette.secondary
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                        PlainLabel {
                            visible: (fed.identity.fingerprint ?? "") !== ""
                            text: "Fingerprint"
                        }
                        PlainLabel {
                            visible: (fed.identity.fingerprint ?? "") !== ""
                            text: fed.identity.fingerprint ?? ""
                            color: AppPalette.secondary
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                    ColumnLayout {
                        objectName: "registrierung"
                        visible: !fed.hasIdentity
                        Layout.fillWidth: true
                        RoundedTextField {
                            objectName: "anzeigename"
                            Layout.fillWidth: true
                            placeholderText: "Anzeigename"
                            text: fed.registerName
                            onTextEdited: fed.registerName = text
                        }
                        BorderedButton {
                            objectName: "registrieren"
                            enabled: fed.canRegister
                            text: fed.working ? "…" : "Föderations-Identität registrieren"
                            onClicked: fed.registerIdentity()
                        }
                        PlainLabel {
                            text: "Es wird ein Schlüsselpaar auf diesem Gerät erzeugt; nur der öffentliche Schlüssel wird gesendet."
                            font.pixelSize: TextStyles.callout
                            color: AppPalette.secondary
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }

                    SectionTitle { text: "Einladungen" }
                    RowLayout {
                        objectName: "einladungErstellen"
                        visible: fed.hasIdentity
                        RoundedTextField {
                            objectName: "maxNutzungen"
                            Layout.preferredWidth: 120
                            placeholderText: "Max. Nutzungen"
                            text: sheet.maxUses
                            onTextEdited: sheet.maxUses = text
                        }
                        BorderedButton {
                            objectName: "erstellen"
                            text: "Einladung erstellen"
                            enabled: !fed.working
                            onClicked: fed.createInviteFrom(sheet.maxUses)
                        }
                    }
                    Repeater {
                        objectName: "einladungen"
                        model: fed.invites
                        delegate: ColumnLayout {
                            required property var modelData
                            spacing: 2
                            Layout.fillWidth: true
                            RowLayout {
                                Layout.fillWidth: true
                                PlainLabel {
                                    text: modelData.text
                                    font.pixelSize: TextStyles.callout
                                    elide: Text.ElideMiddle
                                    Layout.fillWidth: true
                                }
                                SymbolButton {
                                    objectName: "kopieren"
                                    visible: modelData.uri !== ""
                                    glyph: "\u{1F4CB}"
                                    glyphSize: TextStyles.body
                                    help: "Kopieren"
                                    onClicked: fed.copyInvite(modelData.uri)
                                }
                                SymbolButton {
                                    objectName: "entwerten"
                                    glyph: "\u{1F525}"
                                    glyphSize: TextStyles.body
                                    colour: AppPalette.red
                                    help: "Entwerten"
                                    onClicked: fed.burn(modelData.id)
                                }
                            }
                            PlainLabel {
                                text: modelData.usage
                                font.pixelSize: TextStyles.footnote
                                color: AppPalette.secondary
                            }
                        }
                    }

                    SectionTitle { text: "Kontakt hinzufügen" }
                    RoundedTextField {
                        objectName: "einladungsUri"
                        Layout.fillWidth: true
                        placeholderText: "Einladungs-URI einfügen…"
                        text: fed.inviteUri
                        onTextEdited: fed.inviteUri = text
                    }
                    BorderedButton {
                        objectName: "annehmen"
                        text: "Einladung annehmen"
                        enabled: fed.canAccept
                        onClicked: fed.accept()
                    }

                    SectionTitle { text: "Kontakte" }
                    PlainLabel {
                        objectName: "keineKontakte"
                        visible: fed.contacts.length === 0
                        text: "Keine Föderations-Kontakte."
                        color: AppPalette.secondary
                    }
                    Repeater {
                        model: fed.contacts
                        delegate: RowLayout {
                            required property var modelData
                            Layout.fillWidth: true
                            ColumnLayout {
                                spacing: 1
                                Layout.fillWidth: true
                                PlainLabel {
                                    text: modelData.name
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }
                                PlainLabel {
                                    text: modelData.kind
                                    font.pixelSize: TextStyles.footnote
                                    color: AppPalette.secondary
                                }
                            }
                            PlainButton {
                                objectName: modelData.isBlocked ? "entsperren" : "sperren"
                                text: modelData.isBlocked ? "Entsperren" : "Sperren"
                                textColor: modelData.isBlocked ? AppPalette.accent : AppPalette.red
                                onClicked: fed.setBlocked(modelData.contactId, !modelData.isBlocked)
                            }
                        }
                    }
                    Item { implicitHeight: 12 }
                }
            }
        }
    }
}
