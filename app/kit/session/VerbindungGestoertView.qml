import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// The saved session could not be restored: says why, offers another try and
// the way out.
Item {
    id: view
    objectName: "verbindungGestoertView"

    required property SessionModel session

    readonly property bool schluesselbund: session.stoerung === "schluesselbund"
    readonly property string erklaerung: {
        const label = SignInText.hostLabel(session.serverURL)
        if (schluesselbund)
            return "Die gespeicherte Anmeldung für " + label + " liegt noch da, "
                    + "der Schlüsselbund gibt sie aber gerade nicht heraus. "
                    + "Entsperre ihn und versuche es erneut."
        if (session.hasErrorMessage)
            return session.errorMessage
        return "Der Server " + label + " ist gerade nicht erreichbar."
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: parent.width
        spacing: 14

        SymbolIcon {
            Layout.alignment: Qt.AlignHCenter
            name: view.schluesselbund ? "lock.trianglebadge.exclamationmark"
                                      : "wifi.exclamationmark"
            pointSize: 44
            color: TextStyles.orange
        }
        PlainLabel {
            objectName: "title"
            Layout.alignment: Qt.AlignHCenter
            text: view.schluesselbund ? "Schlüsselbund gesperrt" : "Verbindung gestört"
            font.pixelSize: TextStyles.title2
            font.bold: true
        }
        PlainLabel {
            objectName: "erklaerung"
            Layout.fillWidth: true
            Layout.leftMargin: 32
            Layout.rightMargin: 32
            text: view.erklaerung
            font.pixelSize: TextStyles.callout
            color: TextStyles.secondary(view.palette.windowText)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        BusyIndicator {
            objectName: "restoring"
            Layout.alignment: Qt.AlignHCenter
            visible: view.session.stelltWiederHer
            running: visible
        }
        ProminentButton {
            objectName: "retryButton"
            Layout.alignment: Qt.AlignHCenter
            visible: !view.session.stelltWiederHer
            text: "Erneut versuchen"
            onClicked: view.session.restoreSession()
        }
        PlainButton {
            objectName: "logoutButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Abmelden"
            textColor: TextStyles.red
            font.pixelSize: TextStyles.footnote
            onClicked: view.session.logout()
        }
    }
}
