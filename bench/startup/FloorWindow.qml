import QtQuick
import QtQuick.Controls

// The floor of the start-up measurement: what a bare Qt Quick Controls window
// of the application's kind costs (a list beside a column with a text field).
ApplicationWindow {
    visible: true
    width: 900
    height: 600
    title: "floor"

    SplitView {
        anchors.fill: parent
        orientation: Qt.Horizontal

        ListView {
            SplitView.preferredWidth: 320
            clip: true
            model: 200
            delegate: Label {
                required property int index
                width: ListView.view.width
                padding: 8
                text: "Zeile " + (index + 1)
            }
        }

        Column {
            SplitView.fillWidth: true
            padding: 12
            spacing: 8

            TextField {
                width: 280
                placeholderText: "Nachricht"
            }
        }
    }
}
