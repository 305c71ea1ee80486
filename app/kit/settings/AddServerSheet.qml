import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// Signing in to a further server from the settings: address, user name,
// password and, when the server asks, a code; the phone approval panel while
// an approval is pending. It closes once its own sign-in has succeeded.
SheetPopup {
    id: sheet
    objectName: "addServerSheet"

    required property SessionModel session
    readonly property alias form: form

    width: 440
    onClosed: form.gone()

    AddServerForm {
        id: form
        session: sheet.session
        onCloseRequested: sheet.close()
    }

    // The sheet's own palette: popups do not take the window content's.
    contentItem: AppPane {
        background: null
        ColumnLayout {
            anchors.fill: parent
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 12
                PlainButton {
                    objectName: "abbrechen"
                    text: "Abbrechen"
                    onClicked: sheet.close()
                }
                PlainLabel {
                    text: "Server hinzufügen"
                    font.pixelSize: TextStyles.title3
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    Layout.fillWidth: true
                }
                PlainButton {
                    objectName: "anmelden"
                    text: "Anmelden"
                    font.bold: true
                    enabled: form.canSubmit
                    onClicked: form.submit()
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                spacing: 8
                RoundedTextField {
                    objectName: "serverFeld"
                    Layout.fillWidth: true
                    placeholderText: "Servername (z. B. chat.example.org)"
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText
                    text: form.server
                    onTextEdited: form.server = text
                }
                RoundedTextField {
                    objectName: "benutzerFeld"
                    Layout.fillWidth: true
                    placeholderText: "Benutzername"
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    text: form.username
                    onTextEdited: form.username = text
                }
                RoundedTextField {
                    objectName: "passwortFeld"
                    Layout.fillWidth: true
                    placeholderText: "Passwort"
                    echoMode: TextInput.Password
                    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                    text: form.password
                    onTextEdited: form.password = text
                }
                RoundedTextField {
                    objectName: "codeFeld"
                    Layout.fillWidth: true
                    visible: form.brauchtCode
                    placeholderText: "Zwei-Faktor-Code"
                    inputMethodHints: Qt.ImhNoPredictiveText
                    text: form.totpCode
                    onTextEdited: form.totpCode = text
                }
            }

            Loader {
                objectName: "freigabe"
                active: sheet.session.hasFreigabe
                visible: active
                Layout.fillWidth: true
                Layout.margins: 8
                sourceComponent: FreigabeAnsicht {
                    session: sheet.session
                    approval: sheet.session.freigabe
                }
            }

            BorderedButton {
                objectName: "handyKnopf"
                visible: form.showsPhoneButton
                Layout.alignment: Qt.AlignHCenter
                text: sheet.session.anmeldeTexte.usePhone ?? ""
                enabled: !sheet.session.isWorking
                onClicked: form.usePhone()
            }

            PlainLabel {
                objectName: "fehler"
                visible: sheet.session.hasErrorMessage
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                text: sheet.session.errorMessage
                color: AppPalette.red
                wrapMode: Text.Wrap
            }

            Item { implicitHeight: 8 }
        }
    }
}
