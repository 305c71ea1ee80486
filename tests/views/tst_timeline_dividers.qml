import QtQuick
import QtTest
import Tavrin.Views

TestCase {
    name: "TimelineDividers"
    when: windowShown
    // Shown, so that the parts are laid out and take clicks.
    visible: true
    width: 400
    height: 300

    Column {
        width: 400
        DayDivider {
            id: dayDivider
            width: parent.width
            text: "Dienstag, 7. Mai 2024"
        }
        UnreadDivider {
            id: unreadDivider
            width: parent.width
        }
        SystemNotice {
            id: notice
            width: parent.width
            text: "Anna hat die Gruppe verlassen und eine sehr lange Erklärung dazu geschrieben, die umbricht."
        }
    }

    function test_textsAndLayout() {
        compare(findChild(dayDivider, "dayLabel").text, "Dienstag, 7. Mai 2024")
        compare(findChild(unreadDivider, "unreadLabel").text, "Neue Nachrichten")
        const noticeText = findChild(notice, "noticeText")
        compare(noticeText.text, notice.text)
        // The long notice wraps inside the row, centred.
        verify(noticeText.lineCount > 1)
        verify(noticeText.width <= notice.width - 20)
        const label = findChild(dayDivider, "dayLabel")
        const centre = label.mapToItem(dayDivider, label.width / 2, 0).x
        fuzzyCompare(centre, dayDivider.width / 2, 1)
    }
}
