import QtQuick
import QtQuick.Controls
import Tavrin.Kit

// A picture of the server, fitted into at most maxWidth × maxHeight with
// rounded corners; a fixed 180 × 130 placeholder while it loads (a spinner)
// and after a failure (a picture symbol with an exclamation mark).
Item {
    id: root

    property var session: null
    // The server's path or an absolute address; empty: nothing to load.
    property string path: ""
    property real maxWidth: 260
    property real maxHeight: 260

    readonly property int status: picture.status
    readonly property size fitted: {
        const w = picture.pictureSize.width
        const h = picture.pictureSize.height
        if (w <= 0 || h <= 0) return Qt.size(0, 0)
        const scale = Math.min(maxWidth / w, maxHeight / h)
        return Qt.size(w * scale, h * scale)
    }

    implicitWidth: picture.hasPicture ? fitted.width : 180
    implicitHeight: picture.hasPicture ? fitted.height : 130

    ServerPicture {
        id: picture
        objectName: "picture"
        anchors.fill: parent
        radius: 10
        session: root.session
        path: root.path
    }

    Rectangle {
        objectName: "placeholder"
        visible: !picture.hasPicture
        width: 180
        height: 130
        radius: 10
        color: Qt.rgba(0.54, 0.54, 0.56, 0.15)

        BusyIndicator {
            objectName: "spinner"
            anchors.centerIn: parent
            width: 28
            height: 28
            visible: picture.status === ServerPicture.Loading
            running: visible
        }

        // A small framed landscape with an exclamation mark: the desktop's
        // fonts may lack a symbol for it.
        Item {
            objectName: "failureSymbol"
            anchors.centerIn: parent
            width: 34
            height: 26
            visible: picture.status === ServerPicture.Failed
                     || picture.status === ServerPicture.NoAddress
            Rectangle {
                width: 28
                height: 22
                radius: 3
                color: "transparent"
                border.width: 2
                border.color: "#8a8a8e"
                Rectangle {
                    x: 5
                    y: 5
                    width: 5
                    height: 5
                    radius: 2.5
                    color: "#8a8a8e"
                }
                Rectangle {
                    x: 4
                    y: 14
                    width: 18
                    height: 4
                    radius: 1
                    color: "#8a8a8e"
                }
            }
            Rectangle {
                x: 22
                y: 12
                width: 14
                height: 14
                radius: 7
                color: "#8a8a8e"
                PlainText {
                    anchors.centerIn: parent
                    text: "!"
                    font.pixelSize: 11
                    font.bold: true
                    color: "white"
                }
            }
        }
    }
}
