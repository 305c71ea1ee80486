import QtQuick
import Tavrin.Kit

// A voice attachment of a server message: nothing is downloaded until the
// first play. While shown, its player is filed under the message id with the
// playback coordinator; a reused list row re-keys it.
VoiceBubbleRow {
    id: bubble

    property SessionModel session
    property var attachment: ({})
    property real messageId: 0

    voice: VoiceBubbleModel {
        session: bubble.session
        messageId: bubble.messageId
        attachment: bubble.attachment
        shown: bubble.visible
    }
}
