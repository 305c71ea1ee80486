import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// The locked window. Asks for the owner check as soon as it shows, so the
// prompt comes up without a click; the button asks again.
Item {
    id: view
    objectName: "lockView"

    required property SessionModel session

    Component.onCompleted: session.unlock()

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 16

        SymbolIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "lock.fill"
            pointSize: 48
            color: view.palette.highlight
        }
        PlainLabel {
            objectName: "title"
            Layout.alignment: Qt.AlignHCenter
            text: "Gesperrt"
            font.pixelSize: TextStyles.title2
            font.bold: true
        }
        ProminentButton {
            objectName: "unlockButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Entsperren"
            onClicked: view.session.unlock()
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
