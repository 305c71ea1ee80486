import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Kit

// "Sendezeitpunkt": a month calendar and hour and minute boxes. Qt Quick
// Controls has no date-time picker of its own. No instant before `minimum`
// can be chosen: earlier days are greyed out, and a time that falls below it
// is raised to it.
ColumnLayout {
    id: picker

    property date dateTime: new Date()
    property date minimum: new Date()
    // Whether a rising `minimum` also raises the time shown. An existing
    // entry's time moves only when the user moves it.
    property bool followsMinimum: true

    spacing: 6

    function setTo(d) {
        const chosen = d.getTime() < minimum.getTime() ? new Date(minimum.getTime()) : d
        if (chosen.getTime() !== dateTime.getTime()) dateTime = chosen
    }
    function withDay(year, month, day) {
        setTo(new Date(year, month, day, dateTime.getHours(), dateTime.getMinutes()))
    }
    function withTime(hours, minutes) {
        setTo(new Date(dateTime.getFullYear(), dateTime.getMonth(), dateTime.getDate(), hours, minutes))
    }
    onMinimumChanged: if (followsMinimum) setTo(dateTime)

    readonly property var deutsch: Qt.locale("de_DE")
    property int shownMonth: dateTime.getMonth()
    property int shownYear: dateTime.getFullYear()
    onDateTimeChanged: {
        shownMonth = dateTime.getMonth()
        shownYear = dateTime.getFullYear()
    }

    PlainText {
        text: "Sendezeitpunkt"
        font.pixelSize: ChatStyle.callout
        color: ChatStyle.primary
    }

    RowLayout {
        Layout.fillWidth: true
        PlainButton {
            objectName: "previousMonth"
            text: "‹"
            enabled: picker.shownYear * 12 + picker.shownMonth
                     > picker.minimum.getFullYear() * 12 + picker.minimum.getMonth()
            onClicked: {
                if (picker.shownMonth === 0) { picker.shownMonth = 11; picker.shownYear -= 1 }
                else picker.shownMonth -= 1
            }
        }
        PlainText {
            objectName: "monthTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: picker.deutsch.standaloneMonthName(picker.shownMonth, Locale.LongFormat) + " "
                  + picker.shownYear
            font.pixelSize: ChatStyle.callout
            font.bold: true
            color: ChatStyle.primary
        }
        PlainButton {
            objectName: "nextMonth"
            text: "›"
            onClicked: {
                if (picker.shownMonth === 11) { picker.shownMonth = 0; picker.shownYear += 1 }
                else picker.shownMonth += 1
            }
        }
    }

    DayOfWeekRow {
        Layout.fillWidth: true
        locale: picker.deutsch
        delegate: PlainText {
            required property string shortName
            text: shortName
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: ChatStyle.caption2
            color: ChatStyle.secondary
        }
    }

    MonthGrid {
        id: grid
        objectName: "monthGrid"
        Layout.fillWidth: true
        locale: picker.deutsch
        month: picker.shownMonth
        year: picker.shownYear
        delegate: Rectangle {
            required property var model
            readonly property bool chosen: model.day === picker.dateTime.getDate()
                                           && model.month === picker.dateTime.getMonth()
                                           && model.year === picker.dateTime.getFullYear()
            readonly property bool tooEarly: new Date(model.year, model.month, model.day, 23, 59, 59)
                                             .getTime() < picker.minimum.getTime()
            implicitWidth: 30
            implicitHeight: 26
            radius: 13
            color: chosen ? ChatStyle.accent : "transparent"
            opacity: model.month === grid.month ? 1 : 0.35
            PlainText {
                anchors.centerIn: parent
                text: parent.model.day
                font.pixelSize: ChatStyle.callout
                color: parent.chosen ? ChatStyle.white
                                     : (parent.tooEarly ? ChatStyle.withAlpha(ChatStyle.secondary, 0.5)
                                                        : ChatStyle.primary)
            }
        }
        onClicked: d => {
            if (new Date(d.getFullYear(), d.getMonth(), d.getDate(), 23, 59, 59).getTime()
                    >= picker.minimum.getTime())
                picker.withDay(d.getFullYear(), d.getMonth(), d.getDate())
        }
    }

    RowLayout {
        spacing: 6
        PlainText {
            text: "Uhrzeit"
            font.pixelSize: ChatStyle.callout
            color: ChatStyle.secondary
        }
        SpinBox {
            objectName: "hourBox"
            from: 0
            to: 23
            editable: true
            value: picker.dateTime.getHours()
            onValueModified: picker.withTime(value, picker.dateTime.getMinutes())
            textFromValue: (v, l) => (v < 10 ? "0" : "") + v
        }
        PlainText {
            text: ":"
            color: ChatStyle.primary
        }
        SpinBox {
            objectName: "minuteBox"
            from: 0
            to: 59
            editable: true
            value: picker.dateTime.getMinutes()
            onValueModified: picker.withTime(picker.dateTime.getHours(), value)
            textFromValue: (v, l) => (v < 10 ? "0" : "") + v
        }
    }
}
