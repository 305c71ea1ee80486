import QtQuick
import QtTest
import Tavrin.Kit

// The chat model as the chat view sees it before a session is given: every
// optional value undefined, the timeline an empty list model.
TestCase {
    name: "ChatModel"

    ChatModel {
        id: chat
    }

    ListView {
        id: timeline
        model: chat.messages
        delegate: Item {}
    }

    function test_startsEmptyWithItsOptionalValuesUndefined() {
        compare(chat.messages.count, 0)
        compare(timeline.count, 0)
        compare(chat.firstUnreadId, undefined)
        compare(chat.verankereAn, undefined)
        compare(chat.replyingTo, undefined)
        compare(chat.contextBanner, undefined)
        compare(chat.hasErrorMessage, false)
        compare(chat.hasTypingText, false)
        compare(chat.quickEmojis.length, 6)
        compare(chat.quickEmojis[0], "👍")
        compare(chat.deliveryState(1), "none")
    }
}
