import QtQuick
import Tavrin.Kit

// A video in a message: its poster (a server picture loaded with the
// session's token, or a local picture), a play symbol and its length. A tap
// anywhere calls `play`; the bubble itself never talks to the server.
Item {
    id: bubble

    // The poster: a server path, loaded through the session's picture loader…
    property var session: null
    property string posterPath: ""
    // …or a local picture (the secure chat's own files).
    property url posterFile
    // Whole seconds; undefined or null when the length is unknown.
    property var duration
    property real maxWidth: 260
    property real maxHeight: 260

    signal play()

    readonly property bool hasDuration: duration !== undefined && duration !== null
    readonly property bool showsBadge: hasDuration && duration >= 1
    readonly property string durationText: hasDuration ? VoiceTexts.duration(duration) : ""
    readonly property string poster: posterPath.length > 0 ? "server"
                                   : posterFile.toString().length > 0 ? "file" : "none"

    implicitWidth: picture.implicitWidth
    implicitHeight: picture.implicitHeight

    Accessible.role: Accessible.Button
    Accessible.name: hasDuration ? "Video, " + durationText : "Video"
    Accessible.onPressAction: bubble.play()

    Loader {
        id: picture
        anchors.fill: parent
        sourceComponent: bubble.poster === "server" ? serverPoster
                       : bubble.poster === "file" ? filePoster : placeholder
    }

    // A thumbnail path that names no place on the server is no failed
    // download: the film card, as without a path.
    Component {
        id: serverPoster
        Item {
            readonly property bool noAddress: served.status === ServerPicture.NoAddress
            implicitWidth: noAddress ? 220 : served.implicitWidth
            implicitHeight: noAddress ? 124 : served.implicitHeight
            AuthAsyncImage {
                id: served
                objectName: "videoPoster"
                visible: !parent.noAddress
                anchors.fill: parent
                session: bubble.session
                path: bubble.posterPath
                maxWidth: bubble.maxWidth
                maxHeight: bubble.maxHeight
            }
            Loader {
                active: parent.noAddress
                anchors.fill: parent
                sourceComponent: placeholder
            }
        }
    }

    Component {
        id: filePoster
        Item {
            readonly property size natural: picture.sourceSize
            readonly property real fit: natural.width > 0 && natural.height > 0
                ? Math.min(bubble.maxWidth / natural.width, bubble.maxHeight / natural.height, 1)
                : 1
            implicitWidth: picture.status === Image.Ready ? natural.width * fit : 220
            implicitHeight: picture.status === Image.Ready ? natural.height * fit : 124
            Image {
                id: picture
                objectName: "videoPoster"
                anchors.fill: parent
                source: bubble.posterFile
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
        }
    }

    // No poster: a quiet card with a film strip.
    Component {
        id: placeholder
        Rectangle {
            objectName: "videoPlaceholder"
            implicitWidth: 220
            implicitHeight: 124
            radius: 10
            color: Qt.rgba(0.54, 0.54, 0.56, 0.22)
            Item {
                anchors.centerIn: parent
                width: 34
                height: 26
                Rectangle {
                    anchors.fill: parent
                    radius: 3
                    color: "#8a8a8e"
                }
                Repeater {
                    model: 4
                    delegate: Item {
                        required property int index
                        Rectangle {
                            x: 3 + parent.index * 8
                            y: 2
                            width: 4
                            height: 3
                            color: "#d8d8dc"
                        }
                        Rectangle {
                            x: 3 + parent.index * 8
                            y: 21
                            width: 4
                            height: 3
                            color: "#d8d8dc"
                        }
                    }
                }
            }
        }
    }

    // The play symbol: a white disc with a shadow and the triangle cut out.
    Item {
        objectName: "playSymbol"
        anchors.centerIn: parent
        width: 44
        height: 44
        Rectangle {
            anchors.centerIn: parent
            width: 48
            height: 48
            radius: 24
            color: Qt.rgba(0, 0, 0, 0.33)
        }
        Rectangle {
            anchors.fill: parent
            radius: 22
            color: "white"
        }
        Canvas {
            anchors.fill: parent
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.fillStyle = "#5a5a5e"
                ctx.beginPath()
                ctx.moveTo(17, 12)
                ctx.lineTo(33, 22)
                ctx.lineTo(17, 32)
                ctx.closePath()
                ctx.fill()
            }
        }
    }

    Rectangle {
        objectName: "durationBadge"
        visible: bubble.showsBadge
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 6
        width: badgeText.implicitWidth + 10
        height: badgeText.implicitHeight + 4
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.6)
        PlainText {
            id: badgeText
            objectName: "durationText"
            anchors.centerIn: parent
            text: bubble.durationText
            font.pixelSize: ChatStyle.caption2
            color: "white"
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: bubble.play()
    }
}
