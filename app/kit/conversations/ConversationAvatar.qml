import QtQuick
import Tavrin.Kit

// A round avatar: the picture from the server once it has arrived, the
// initials of the name until then (and for good when there is none).
Item {
    id: avatar

    property SessionModel session: null
    property string path: ""
    property string fallbackText: ""
    property real size: 38
    property color accent: "#2f6fde"

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Qt.rgba(avatar.accent.r, avatar.accent.g, avatar.accent.b, 0.18)
        visible: !picture.hasPicture

        PlainText {
            objectName: "initialen"
            anchors.centerIn: parent
            text: ListFormat.initialen(avatar.fallbackText)
            color: avatar.accent
            font.pixelSize: avatar.size * 0.4
            font.weight: Font.DemiBold
        }
    }

    ServerPicture {
        id: picture
        objectName: "bild"
        anchors.fill: parent
        round: true
        session: avatar.session
        path: avatar.path
    }
}
