import QtQuick
import QtQuick.Controls
import Tavrin.Kit

// One message of the secure chat, one look per kind: text, a file to open, a
// voice message with its own player, a video behind its poster, and the
// orange notice of a message that could not be decrypted. Own messages take
// the accent tint, the partner's grey; the row decides the side.
Item {
    id: bubble

    required property string kind
    required property bool isMine
    property string text
    property string filename
    property url localUrl
    property var waveform: new ArrayBuffer(0)
    property real durationSecs: 0
    property url posterUrl
    property string badge
    property real voiceKey: 0
    property real maxWidth: 360

    signal openFile()
    signal openVideo()

    readonly property color fill: kind === "unlesbar" ? ChatStyle.withAlpha(ChatStyle.orange, 0.14)
        : isMine ? ChatStyle.withAlpha(ChatStyle.accent, 0.18)
        : Qt.rgba(0.5, 0.5, 0.5, 0.15)

    objectName: "secureBubble"
    implicitWidth: face.item ? face.item.implicitWidth : 0
    implicitHeight: face.item ? face.item.implicitHeight : 0
    width: Math.min(implicitWidth, maxWidth)
    height: implicitHeight

    Loader {
        id: face
        width: bubble.width
        sourceComponent: bubble.kind === "text" ? textFace
            : bubble.kind === "file" ? fileFace
            : bubble.kind === "voice" ? voiceFace
            : bubble.kind === "video" ? videoFace
            : bubble.kind === "unlesbar" ? unreadableFace : null
    }

    Component {
        id: textFace
        Rectangle {
            objectName: "secureText"
            radius: 10
            color: bubble.fill
            implicitWidth: Math.min(bubble.maxWidth, body.implicitWidth + 20)
            implicitHeight: body.implicitHeight + 12
            TextEdit {
                id: body
                x: 10
                y: 6
                width: Math.min(implicitWidth, bubble.maxWidth - 20)
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                text: bubble.text
                font.pixelSize: ChatStyle.body
                color: ChatStyle.primary
            }
        }
    }

    Component {
        id: fileFace
        AbstractButton {
            objectName: "secureFile"
            implicitWidth: Math.min(bubble.maxWidth, row.implicitWidth + 20)
            implicitHeight: row.implicitHeight + 12
            focusPolicy: Qt.NoFocus
            opacity: pressed ? 0.7 : 1
            Accessible.name: bubble.filename
            onClicked: bubble.openFile()
            background: Rectangle {
                radius: 10
                color: bubble.fill
            }
            contentItem: Item {
                Row {
                    id: row
                    x: 10
                    y: 6
                    spacing: 6
                    SymbolIcon {
                        id: fileSymbol
                        anchors.verticalCenter: parent.verticalCenter
                        name: "lock.fill"
                        color: ChatStyle.accent
                        pointSize: ChatStyle.body
                    }
                    Text {
                        objectName: "secureFileName"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, bubble.maxWidth - 20 - fileSymbol.width
                                                       - row.spacing)
                        text: bubble.filename
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        elide: Text.ElideMiddle
                        font.pixelSize: ChatStyle.body
                        color: ChatStyle.primary
                    }
                }
            }
        }
    }

    Component {
        id: voiceFace
        LocalVoiceBubble {
            objectName: "secureVoice"
            url: bubble.localUrl
            waveform: bubble.waveform
            duration: bubble.durationSecs
            messageId: bubble.voiceKey
        }
    }

    Component {
        id: videoFace
        AbstractButton {
            id: video
            objectName: "secureVideo"
            readonly property bool hasPoster: bubble.posterUrl.toString() !== ""
                                              && poster.status === Image.Ready
            implicitWidth: hasPoster ? poster.paintedWidth : 220
            implicitHeight: hasPoster ? poster.paintedHeight : 124
            focusPolicy: Qt.NoFocus
            Accessible.name: "Video"
            onClicked: bubble.openVideo()
            background: Item {}
            contentItem: Item {
                Image {
                    id: poster
                    objectName: "securePoster"
                    anchors.centerIn: parent
                    width: 260
                    height: 200
                    visible: video.hasPoster
                    source: bubble.posterUrl
                    fillMode: Image.PreserveAspectFit
                    sourceSize.width: 520
                    sourceSize.height: 400
                    cache: false
                }
                Rectangle {
                    objectName: "securePosterPlaceholder"
                    anchors.fill: parent
                    visible: !video.hasPoster
                    radius: 10
                    color: ChatStyle.withAlpha(ChatStyle.secondary, 0.22)
                    PlainText {
                        anchors.centerIn: parent
                        text: "🎞"
                        font.pixelSize: TextStyles.largeTitle
                        color: ChatStyle.secondary
                    }
                }
                Rectangle {
                    anchors.centerIn: parent
                    width: 44
                    height: 44
                    radius: 22
                    color: Qt.rgba(0, 0, 0, 0.33)
                    PlainText {
                        anchors.centerIn: parent
                        anchors.horizontalCenterOffset: 2
                        text: "▶"
                        font.pixelSize: 22
                        color: "white"
                    }
                }
                Rectangle {
                    objectName: "secureVideoBadge"
                    visible: bubble.badge.length > 0
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 6
                    width: badgeText.implicitWidth + 10
                    height: badgeText.implicitHeight + 4
                    radius: height / 2
                    color: Qt.rgba(0, 0, 0, 0.6)
                    PlainText {
                        id: badgeText
                        anchors.centerIn: parent
                        text: bubble.badge
                        font.pixelSize: ChatStyle.caption2
                        color: "white"
                    }
                }
            }
        }
    }

    Component {
        id: unreadableFace
        Rectangle {
            objectName: "secureUnreadable"
            radius: 10
            color: bubble.fill
            implicitWidth: Math.min(bubble.maxWidth, row.implicitWidth + 20)
            implicitHeight: row.implicitHeight + 12
            Row {
                id: row
                x: 10
                y: 6
                spacing: 6
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "lock.trianglebadge.exclamationmark"
                    color: ChatStyle.secondary
                    pointSize: ChatStyle.callout
                }
                PlainText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Nachricht konnte nicht entschlüsselt werden."
                    font.pixelSize: ChatStyle.callout
                    color: ChatStyle.secondary
                }
            }
        }
    }
}
