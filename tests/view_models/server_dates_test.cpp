// Server time texts: which forms are dates and which are not, and the German
// display texts around day boundaries in several zones.
#include <QLocale>
#include <QSignalSpy>
#include <QTimeZone>
#include <QtTest>

#include "chat/server_dates.hpp"
#include "registered_test.hpp"

namespace server_dates_test {

using tavrin_app::parseServerDate;

namespace {

// Checks the parser for server time texts and the German display texts built on it. Most tests are
// tables: a function ending in _data fills the rows, and the test of the same name runs once per
// row and compares. Those tables pass the zone, and "now" where it matters, as arguments built by
// zone() and utc(), so they do not depend on the machine's own zone or clock. The two tests at the
// end have no table: one swaps the default locale, the other drives the object the views use.
QDateTime utc(const char* text) {
  // Keep the Z in new rows: Qt reads an ISO text without a zone as local time, and the instant
  // would then vary with the machine.
  auto date = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
  Q_ASSERT(date.isValid());
  return date.toUTC();
}

QTimeZone zone(const QByteArray& id) {
  QTimeZone result(id);
  // An id the system's zone data does not know gives an invalid zone. Q_ASSERT stops there in
  // debug builds and is compiled out where QT_NO_DEBUG is defined.
  Q_ASSERT(result.isValid());
  return result;
}

// Restores the default locale a test changed.
struct DefaultLocale {
  explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
  // Runs as well when a failing QVERIFY or QCOMPARE leaves the test early, so the changed locale
  // does not reach the next test.
  ~DefaultLocale() { QLocale::setDefault(previous); }
  // Takes the old default without an initialiser: a default-constructed QLocale is a copy of the
  // current default, and members are built before the constructor's body sets the new one.
  QLocale previous;
};

// Has no fields, so the tests share nothing through the object; the default locale is the one
// process-wide setting changed here.
class ServerDatesTest : public QObject {
  Q_OBJECT

 private slots:
  void readsTheThreeFormsAndNothingElse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("instant");  // UTC with milliseconds; empty for none

    // The text is decoded as UTF-8 because two rows at the end hold digits outside ASCII; the
    // instants are plain ASCII.
    const auto row = [](const char* name, const char* text, const char* instant) {
      QTest::newRow(name) << QString::fromUtf8(text) << QString::fromLatin1(instant);
    };
    row("fraction and Z", "2024-05-07T09:05:00.250Z", "2024-05-07T09:05:00.250Z");
    row("no fraction, Z", "2024-05-07T09:05:00Z", "2024-05-07T09:05:00.000Z");
    row("offset ahead", "2024-05-07T11:05:00+02:00", "2024-05-07T09:05:00.000Z");
    row("fraction and offset", "2024-05-07T11:05:00.250+02:00", "2024-05-07T09:05:00.250Z");
    // An offset behind UTC is added: 23:35 plus 9:30 is 33:05, which is 09:05 on the next day.
    row("half-hour offset behind, day before", "2024-05-06T23:35:00-09:30",
        "2024-05-07T09:05:00.000Z");
    // Subtracting 23:59 from midnight on 7 May leaves 00:01 on 6 May. The row with 24:00 below is
    // the first offset past the limit.
    row("largest offset", "2024-05-07T00:00:00+23:59", "2024-05-06T00:01:00.000Z");
    row("unknown local offset", "2024-05-07T09:05:00-00:00", "2024-05-07T09:05:00.000Z");
    row("one fraction digit", "2024-05-07T09:05:00.5Z", "2024-05-07T09:05:00.500Z");
    // Three digits remain. Cutting and rounding would both give .123 here, so the row does not
    // tell them apart.
    row("nine fraction digits", "2024-05-07T09:05:00.123456789Z", "2024-05-07T09:05:00.123Z");
    // QTime has no second 60, so the leap second is folded into second 59 and a fraction is kept:
    // 60.5 in the next row becomes 59.500.
    row("leap second", "2016-12-31T23:59:60Z", "2016-12-31T23:59:59.000Z");
    row("leap second with offset", "2017-01-01T00:59:60.5+01:00", "2016-12-31T23:59:59.500Z");
    row("leap day", "2024-02-29T12:00:00Z", "2024-02-29T12:00:00.000Z");
    // The form with a space carries no zone and is read as UTC.
    row("UTC wall clock", "2024-05-07 09:05:00", "2024-05-07T09:05:00.000Z");
    row("UTC wall clock at midnight", "2024-12-31 23:59:59", "2024-12-31T23:59:59.000Z");

    // From here on the texts must be refused, which the empty instant stands for.
    row("empty", "", "");
    row("a word", "gestern", "");
    row("slashes", "07/05/2024", "");
    row("slashes with time", "2024/05/07 09:05:00", "");
    // With a T the zone is required; with a space, as in the rows below, a zone or a fraction is
    // refused. The two forms do not mix.
    row("no zone", "2024-05-07T09:05:00", "");
    row("no zone with fraction", "2024-05-07T09:05:00.250", "");
    row("space and Z", "2024-05-07 09:05:00Z", "");
    row("space and fraction", "2024-05-07 09:05:00.250", "");
    row("space and offset", "2024-05-07 09:05:00+02:00", "");
    row("leading space", " 2024-05-07T09:05:00Z", "");
    row("trailing space", "2024-05-07T09:05:00Z ", "");
    // Worth its own row because a regular expression ending in $ also matches before a final
    // newline.
    row("trailing newline", "2024-05-07 09:05:00\n", "");
    row("lower-case t and z", "2024-05-07t09:05:00z", "");
    row("no seconds", "2024-05-07T09:05Z", "");
    row("empty fraction", "2024-05-07T09:05:00.Z", "");
    row("comma fraction", "2024-05-07T09:05:00,250Z", "");
    row("offset without colon", "2024-05-07T09:05:00+0200", "");
    row("offset hours only", "2024-05-07T09:05:00+02", "");
    row("offset of 24 hours", "2024-05-07T09:05:00+24:00", "");
    row("offset minute 60", "2024-05-07T09:05:00+01:60", "");
    row("hour 24", "2024-05-07T24:00:00Z", "");
    row("minute 60", "2024-05-07T09:60:00Z", "");
    row("second 61", "2024-05-07T09:05:61Z", "");
    // Second 60 is accepted only in the form with T and zone.
    row("leap second in the wall-clock form", "2016-12-31 23:59:60", "");
    row("month 13", "2024-13-01T00:00:00Z", "");
    row("day 0", "2024-05-00T00:00:00Z", "");
    row("no leap day", "2023-02-29T00:00:00Z", "");
    row("short fields", "2024-5-7 9:05:00", "");
    row("basic form", "20240507T090500Z", "");
    row("date only", "2024-05-07", "");
    // These are decimal digits to Unicode, and QChar::isDigit() accepts them too, but only ASCII
    // digits count in a date.
    row("other digits", "٢٠٢٤-05-07T09:05:00Z", "");
    row("full-width digits", "２０２４-05-07 09:05:00", "");
  }
  void readsTheThreeFormsAndNothingElse() {
    QFETCH(QString, text);
    QFETCH(QString, instant);
    const auto date = parseServerDate(text);
    if (instant.isEmpty()) {
      // On failure the message shows which date was read by mistake. The conditional keeps an
      // empty optional from being dereferenced.
      QVERIFY2(!date, qPrintable(date ? date->toString(Qt::ISODateWithMs) : QString()));
      return;
    }
    QVERIFY(date);
    // Compared in UTC, so the zone in which the parser returns its date does not matter.
    QCOMPARE(date->toUTC().toString(Qt::ISODateWithMs), instant);
  }

  void bubbleTimeOnTheUsersWallClock_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("expected");

    QTest::newRow("UTC wall clock two hours ahead")
        << "2024-05-07 09:05:00" << QByteArray("Europe/Berlin") << "11:05";
    QTest::newRow("UTC wall clock in UTC") << "2024-05-07 09:05:00" << QByteArray("UTC") << "09:05";
    // Berlin is one hour ahead in January and two in May, so 09:05 UTC gives 10:05 here and 11:05
    // in the first row.
    QTest::newRow("winter time") << "2024-01-07T09:05:00Z" << QByteArray("Europe/Berlin")
                                 << "10:05";
    QTest::newRow("behind UTC") << "2024-05-07T09:05:00Z" << QByteArray("America/New_York")
                                << "05:05";
    // 09:05 plus 5:30 is 14:35; the .999 does not round the minute up.
    QTest::newRow("half-hour zone")
        << "2024-05-07T09:05:00.999Z" << QByteArray("Asia/Kolkata") << "14:35";
    QTest::newRow("offset text, other zone")
        << "2024-05-07T11:05:00+02:00" << QByteArray("Asia/Tokyo") << "18:05";
    // One second lies between this instant and the next row's, yet the clock goes from 01:59 to
    // 03:00, because the hour from two to three is skipped.
    QTest::newRow("before the clocks go forward")
        << "2024-03-31T00:59:59Z" << QByteArray("Europe/Berlin") << "01:59";
    QTest::newRow("after the clocks go forward")
        << "2024-03-31T01:00:00Z" << QByteArray("Europe/Berlin") << "03:00";
    // A text that is no date gives an empty bubble time, while the list below keeps such a text as
    // it is.
    QTest::newRow("empty") << "" << QByteArray("Europe/Berlin") << "";
    QTest::newRow("a word") << "gestern" << QByteArray("Europe/Berlin") << "";
    QTest::newRow("no zone") << "2024-05-07T09:05:00" << QByteArray("UTC") << "";
  }
  void bubbleTimeOnTheUsersWallClock() {
    QFETCH(QString, text);
    QFETCH(QByteArray, zone);
    QFETCH(QString, expected);
    // The fetched variable zone hides the helper function of that name, so the helper is called
    // through its namespace.
    QCOMPARE(tavrin_app::shortTime(text, server_dates_test::zone(zone)), expected);
  }

  void listTimeByDay_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("expected");

    // 12:00 in Berlin, 19:00 in Tokyo, 06:00 in New York.
    const QDateTime may9 = utc("2024-05-09T10:00:00Z");
    const QByteArray berlin("Europe/Berlin");
    QTest::newRow("today") << "2024-05-09T12:05:00Z" << may9 << berlin << "14:05";
    QTest::newRow("yesterday 23:59")
        << "2024-05-08T21:59:00Z" << may9 << berlin << "Gestern, 23:59";
    // 22:01 UTC is 00:01 on 9 May in Berlin and therefore today. The next row takes the same
    // instant in UTC, where it is still 8 May.
    QTest::newRow("today 00:01") << "2024-05-08T22:01:00Z" << may9 << berlin << "00:01";
    QTest::newRow("same instant, UTC is still yesterday")
        << "2024-05-08T22:01:00Z" << may9 << QByteArray("UTC") << "Gestern, 22:01";
    QTest::newRow("older") << "2024-05-03T12:05:00Z" << may9 << berlin << "03.05.24, 14:05";
    // There is no word for a day to come: it gets the full date, just like an older day.
    QTest::newRow("tomorrow") << "2024-05-10T08:00:00Z" << may9 << berlin << "10.05.24, 10:00";
    QTest::newRow("ahead of UTC, today")
        << "2024-05-08T15:30:00Z" << may9 << QByteArray("Asia/Tokyo") << "00:30";
    // 03:59 UTC is 23:59 on 8 May in New York, while "now" is 06:00 on 9 May there, so the UTC
    // date alone would wrongly say today.
    QTest::newRow("behind UTC, yesterday")
        << "2024-05-09T03:59:00Z" << may9 << QByteArray("America/New_York") << "Gestern, 23:59";
    QTest::newRow("UTC wall-clock text")
        << "2024-05-08 21:59:00" << may9 << berlin << "Gestern, 23:59";

    // Just after the new year in Berlin, while UTC still has the old year.
    const QDateTime newYear = utc("2024-12-31T23:30:00Z");
    // In Berlin "now" is 00:30 on 1 January 2025 and the text is 23:59 on 31 December 2024:
    // yesterday has to work across the change of year.
    QTest::newRow("old year's last minute")
        << "2024-12-31T22:59:00Z" << newYear << berlin << "Gestern, 23:59";
    QTest::newRow("two days before the new year")
        << "2024-12-30T12:00:00Z" << newYear << berlin << "30.12.24, 13:00";

    // The day the clocks go forward has 23 hours.
    const QDateTime shortDay = utc("2024-03-31T21:30:00Z");
    // "Now" is 23:30 on 31 March in Berlin. Midnight of that day is only 22.5 hours back, and the
    // next row, one minute earlier, is already yesterday, so calendar dates decide and not elapsed
    // hours.
    QTest::newRow("short day's first minute")
        << "2024-03-30T23:00:00Z" << shortDay << berlin << "00:00";
    QTest::newRow("the minute before it")
        << "2024-03-30T22:59:00Z" << shortDay << berlin << "Gestern, 23:59";

    QTest::newRow("empty stays empty") << "" << may9 << berlin << "";
    QTest::newRow("a word stays") << "gestern" << may9 << berlin << "gestern";
    QTest::newRow("slashes stay") << "07/05/2024" << may9 << berlin << "07/05/2024";
  }
  void listTimeByDay() {
    QFETCH(QString, text);
    QFETCH(QDateTime, now);
    QFETCH(QByteArray, zone);
    QFETCH(QString, expected);
    QCOMPARE(tavrin_app::listenZeitLang(text, now, server_dates_test::zone(zone)), expected);
  }

  void dayDividerText_data() {
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("expected");

    const QDateTime may9 = utc("2024-05-09T10:00:00Z");
    const QByteArray berlin("Europe/Berlin");
    QTest::newRow("today 00:01") << utc("2024-05-08T22:01:00Z") << may9 << berlin << "Heute";
    QTest::newRow("yesterday 23:59") << utc("2024-05-08T21:59:00Z") << may9 << berlin << "Gestern";
    // Berlin's yesterday starts at 22:00 UTC on 7 May. The row below is one second earlier,
    // 23:59:59 on 7 May, and so gets the written-out date.
    QTest::newRow("yesterday 00:00") << utc("2024-05-07T22:00:00Z") << may9 << berlin << "Gestern";
    QTest::newRow("two days ago") << utc("2024-05-07T21:59:59Z") << may9 << berlin
                                  << "Dienstag, 7. Mai 2024";
    // Nine hours ahead, the instant is 06:59:59 on 8 May, and "now" is 9 May in Tokyo as well as
    // in Berlin.
    QTest::newRow("same instant, a day later in Tokyo")
        << utc("2024-05-07T21:59:59Z") << may9 << QByteArray("Asia/Tokyo") << "Gestern";
    QTest::newRow("month with an umlaut")
        << utc("2024-03-04T12:00:00Z") << may9 << berlin << "Montag, 4. März 2024";
    QTest::newRow("tomorrow") << utc("2024-05-10T12:00:00Z") << may9 << berlin
                              << "Freitag, 10. Mai 2024";
    // The year is padded to four digits.
    QTest::newRow("year before 1000")
        << utc("0999-01-01T12:00:00Z") << may9 << QByteArray("UTC") << "Dienstag, 1. Januar 0999";
  }
  void dayDividerText() {
    QFETCH(QDateTime, date);
    QFETCH(QDateTime, now);
    QFETCH(QByteArray, zone);
    QFETCH(QString, expected);
    QCOMPARE(tavrin_app::dayLabel(date, now, server_dates_test::zone(zone)), expected);
  }

  void sameDayOnTheWallClock_data() {
    QTest::addColumn<QDateTime>("a");
    QTest::addColumn<QDateTime>("b");
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<bool>("same");

    // The two instants are one second apart, on either side of midnight in Berlin but within one
    // day in UTC.
    const QDateTime beforeMidnightBerlin = utc("2024-05-08T21:59:59Z");
    const QDateTime afterMidnightBerlin = utc("2024-05-08T22:00:00Z");
    QTest::newRow("across Berlin's midnight")
        << beforeMidnightBerlin << afterMidnightBerlin << QByteArray("Europe/Berlin") << false;
    QTest::newRow("same UTC day") << beforeMidnightBerlin << afterMidnightBerlin
                                  << QByteArray("UTC") << true;
    // The reverse case: the UTC date changes between them, but in New York they are 19:59 and
    // 20:01 on 8 May.
    QTest::newRow("across UTC's midnight in New York")
        << utc("2024-05-08T23:59:00Z") << utc("2024-05-09T00:01:00Z")
        << QByteArray("America/New_York") << true;
  }
  void sameDayOnTheWallClock() {
    QFETCH(QDateTime, a);
    QFETCH(QDateTime, b);
    QFETCH(QByteArray, zone);
    QFETCH(bool, same);
    QCOMPARE(tavrin_app::isSameDay(a, b, server_dates_test::zone(zone)), same);
  }

  // The divider and the list's dates are German whatever the user's language;
  // the bubble time and yesterday's time follow the user's locale.
  void germanTextsWhateverTheUsersLocale() {
    const DefaultLocale arabic(QLocale(QLocale::Arabic, QLocale::Egypt));
    const QTimeZone berlin = zone("Europe/Berlin");
    const QDateTime now = utc("2024-05-09T10:00:00Z");
    // Built from the default locale just set instead of being written out, so the expected digits
    // come from Qt's own locale data.
    const QString localTime = QLocale().toString(QTime(23, 59), u"HH:mm");
    // If this locale wrote the time with ordinary digits, the checks below could not tell German
    // texts from localised ones.
    QVERIFY(localTime != QStringLiteral("23:59"));

    QCOMPARE(tavrin_app::dayLabel(utc("2024-05-07T12:00:00Z"), now, berlin),
             QStringLiteral("Dienstag, 7. Mai 2024"));
    QCOMPARE(tavrin_app::listenZeitLang("2024-05-03T12:05:00Z", now, berlin),
             QStringLiteral("03.05.24, 14:05"));
    // Today's time in the list keeps the ordinary digits, unlike yesterday's time in the next
    // check.
    QCOMPARE(tavrin_app::listenZeitLang("2024-05-09T12:05:00Z", now, berlin),
             QStringLiteral("14:05"));
    QCOMPARE(tavrin_app::listenZeitLang("2024-05-08T21:59:00Z", now, berlin),
             QStringLiteral("Gestern, ") + localTime);
    QCOMPARE(tavrin_app::shortTime("2024-05-08T21:59:00Z", berlin), localTime);
  }

  // What the views see: the zone and "now" set on the object, an unknown zone
  // falling back to the system's, and undefined for a text without a date.
  void theViewsObjectUsesItsZoneAndClock() {
    tavrin_app::ServerDates dates;
    QSignalSpy changed(&dates, &tavrin_app::ServerDates::settingsChanged);
    dates.setTimeZoneId(QStringLiteral("Asia/Tokyo"));
    dates.setFixedNow(utc("2024-05-09T10:00:00Z"));
    // One signal for each of the two setters.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(dates.timeZoneId(), QStringLiteral("Asia/Tokyo"));

    QCOMPARE(dates.shortTime(QStringLiteral("2024-05-08 15:30:00")), QStringLiteral("00:30"));
    QCOMPARE(dates.listenZeitLang(QStringLiteral("2024-05-08T14:59:00Z")),
             QStringLiteral("Gestern, 23:59"));
    // 15:00 UTC is exactly midnight in Tokyo and already belongs to the new day, 9 May.
    QCOMPARE(dates.dayLabel(utc("2024-05-08T15:00:00Z")), QStringLiteral("Heute"));
    QCOMPARE(dates.parse(QStringLiteral("2024-05-07T11:05:00+02:00")).toDateTime(),
             utc("2024-05-07T09:05:00Z"));
    QVERIFY(!dates.parse(QStringLiteral("2024-05-07T09:05:00")).isValid());

    dates.setTimeZoneId(QStringLiteral("Nowhere/Atlantis"));
    // An unknown id is not kept: the getter returns an empty text afterwards.
    QCOMPARE(dates.timeZoneId(), QString());
    // The expected time is worked out with the machine's own zone and locale, so the check holds
    // wherever the test runs.
    QCOMPARE(dates.shortTime(QStringLiteral("2024-05-08 15:30:00")),
             QLocale().toString(utc("2024-05-08T15:30:00Z").toLocalTime().time(), u"HH:mm"));
  }
};

}  // namespace

TAVRIN_TEST_GUILESS_MAIN(ServerDatesTest)

}  // namespace server_dates_test

#include "server_dates_test.moc"
