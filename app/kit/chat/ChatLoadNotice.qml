import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Says that the messages of a chat or thread could not be fetched, and that
// they come by themselves once the live connection is back; the button tries
// at once. What the timeline shows meanwhile (a failed send) stays below.
Item {
    id: notice

    // Plural: the hint speaks of "sie".
    property string title: "Nachrichten konnten nicht geladen werden."
    property bool connected: true
    property bool loading: false

    signal retry()

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight + 24

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(notice.width - 32, 360)
        spacing: 6

        PlainText {
            objectName: "loadFailedTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: notice.title
            font.pixelSize: ChatStyle.callout
            font.bold: true
            color: ChatStyle.primary
        }
        PlainText {
            objectName: "loadFailedHint"
            Layout.fillWidth: true
            visible: !notice.connected
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Sobald die Verbindung wieder steht, werden sie geladen."
            font.pixelSize: ChatStyle.caption
            color: ChatStyle.secondary
        }
        Item {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: Math.max(retryButton.implicitWidth, busy.implicitWidth)
            implicitHeight: Math.max(retryButton.implicitHeight, busy.implicitHeight)
            BorderedButton {
                id: retryButton
                objectName: "loadRetry"
                anchors.centerIn: parent
                visible: !notice.loading
                text: "Erneut versuchen"
                onClicked: notice.retry()
            }
            BusyIndicator {
                id: busy
                anchors.centerIn: parent
                width: 20
                height: 20
                visible: notice.loading
                running: visible
            }
        }
    }
}
