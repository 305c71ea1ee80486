/*
 * Reads server time texts into UTC instants and turns instants into short texts for lists, day
 * dividers and bubbles. A Scanner walks the text once, the two readers check ranges and build the
 * instant, and parseServerDate tries them in turn. The free functions and the ServerDates methods
 * both end in listTime, dayText or bubbleTime, where a null zone pointer means the system's zone.
 * ServerDates adds a settable zone and a settable clock, whose changes share one signal.
 */
#include "chat/server_dates.hpp"

#include <QLocale>
#include <algorithm>

namespace tavrin_app {
namespace {

// Reads fixed-width ASCII fields of a time text from left to right; any
// mismatch leaves it failed for good.
class Scanner {
 public:
  // Keeps a reference, so the text must outlive the scanner.
  explicit Scanner(const QString& text) : text_(text) {}

  // Gives 0 once the scanner has failed, which is also a valid field value. Callers therefore read
  // several fields in a row and must ask ok() or finished() before they trust them.
  int digits(int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
      const int digit = ok_ && at_ < text_.size() ? digitAt(at_) : -1;
      if (digit < 0) {
        ok_ = false;
        return 0;
      }
      value = value * 10 + digit;
      ++at_;
    }
    return value;
  }

  // The comma expression moves on only after a match; at the end of the text or on another
  // character the scanner fails.
  void expect(char16_t c) { ok_ = ok_ && at_ < text_.size() && text_[at_] == c && (++at_, true); }

  // Unlike expect, a mismatch here is no failure, which lets callers test for optional parts.
  bool accept(char16_t c) {
    if (!ok_ || at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }

  // One or more digits of a fraction of a second, as milliseconds; digits
  // beyond the millisecond are dropped.
  int fractionMillis() {
    int millis = 0;
    int count = 0;
    while (ok_ && at_ < text_.size() && digitAt(at_) >= 0) {
      // ".5" becomes 5 and is padded below to 500; ".1239" stops at 123, and the 9 is still
      // consumed so that the offset can follow.
      if (count < 3) millis = millis * 10 + digitAt(at_);
      ++count;
      ++at_;
    }
    // A point without a digit after it is an error, not a zero fraction.
    if (count == 0) ok_ = false;
    for (; count < 3; ++count) millis *= 10;
    return millis;
  }

  // Rejects leftover characters, such as a space after the offset.
  bool finished() const { return ok_ && at_ == text_.size(); }
  bool ok() const { return ok_; }

 private:
  // Accepts ASCII digits only, not those of other scripts. It does not check the index, so callers
  // compare it with the size first.
  int digitAt(qsizetype at) const {
    const char16_t c = text_[at].unicode();
    return c >= u'0' && c <= u'9' ? c - u'0' : -1;
  }

  const QString& text_;
  qsizetype at_ = 0;
  bool ok_ = true;
};

struct Fields {
  QDate date;
  int hour = 0, minute = 0, second = 0, millis = 0;
};

// "yyyy-MM-dd" followed by `separator` and "HH:mm:ss".
std::optional<Fields> readDateAndTime(Scanner& in, char16_t separator) {
  const int year = in.digits(4);
  in.expect(u'-');
  const int month = in.digits(2);
  in.expect(u'-');
  const int day = in.digits(2);
  in.expect(separator);
  Fields fields;
  fields.hour = in.digits(2);
  in.expect(u':');
  fields.minute = in.digits(2);
  in.expect(u':');
  fields.second = in.digits(2);
  // The calendar has no year 0; the text's year 0000 is the year before 1.
  fields.date = QDate(year == 0 ? -1 : year, month, day);
  // The second is left to the callers, because their limits differ: one accepts 60, the other
  // stops at 59. The range checks on day and month come from QDate.
  if (!in.ok() || !fields.date.isValid() || fields.hour > 23 || fields.minute > 59)
    return std::nullopt;
  return fields;
}

// The offset is how far the wall clock is ahead of UTC, so it is subtracted: 14:05 with +02:00
// (7200 seconds) is 12:05 UTC. The fields must already be in range for QTime, with the second at
// most 59.
QDateTime utcInstant(const Fields& fields, int offsetSeconds) {
  const QDateTime wall(fields.date, QTime(fields.hour, fields.minute, fields.second, fields.millis),
                       QTimeZone::utc());
  return wall.addSecs(-offsetSeconds);
}

// The internet date-time of RFC 3339, with or without a fraction of a
// second. A leap second (:60) counts as the last second of its minute, since
// the date type has no room for it.
std::optional<QDateTime> readInternetDateTime(const QString& text) {
  Scanner in(text);
  auto fields = readDateAndTime(in, u'T');
  if (!fields || fields->second > 60) return std::nullopt;
  fields->second = std::min(fields->second, 59);
  // The fraction is kept after the clamp, so 23:59:60.5 becomes 23:59:59.500.
  if (in.accept(u'.')) fields->millis = in.fractionMillis();
  int offset = 0;
  if (!in.accept(u'Z')) {
    // With neither Z nor a plus, a minus is required, so a text without an offset fails here.
    // "-03:30" gives -(10800 + 1800) = -12600, which puts the instant 12600 seconds later in UTC.
    const int sign = in.accept(u'+') ? 1 : (in.expect(u'-'), -1);
    const int hours = in.digits(2);
    in.expect(u':');
    const int minutes = in.digits(2);
    if (hours > 23 || minutes > 59) return std::nullopt;
    offset = sign * (hours * 3600 + minutes * 60);
  }
  // Also catches failed digits in the offset, whose zeros pass the range check above.
  if (!in.finished()) return std::nullopt;
  return utcInstant(*fields, offset);
}

// "yyyy-MM-dd HH:mm:ss", a wall-clock time in UTC.
std::optional<QDateTime> readUtcWallClock(const QString& text) {
  Scanner in(text);
  const auto fields = readDateAndTime(in, u' ');
  if (!fields || fields->second > 59 || !in.finished()) return std::nullopt;
  return utcInstant(*fields, 0);
}

// The zone's wall clock; the system's local time when no zone is given, which
// Qt keeps cached instead of rereading the zone for every row.
QDateTime onWallClock(const QDateTime& date, const QTimeZone* zone) {
  return zone ? date.toTimeZone(*zone) : date.toLocalTime();
}

// Built on first use and shared afterwards; names of days and months stay German whatever the
// system's language is.
const QLocale& german() {
  static const QLocale locale(QLocale::German, QLocale::Germany);
  return locale;
}

QString listTime(const QString& text, const QDateTime& now, const QTimeZone* zone) {
  const auto date = parseServerDate(text);
  if (!date) return text;
  const QDateTime wall = onWallClock(*date, zone);
  // Both dates are taken on the same wall clock, otherwise rows near midnight could land on the
  // wrong day.
  const QDate today = onWallClock(now, zone).date();
  if (wall.date() == today) return german().toString(wall.time(), u"HH:mm");
  if (wall.date() == today.addDays(-1))
    return QStringLiteral("Gestern, ") + QLocale().toString(wall.time(), u"HH:mm");
  return german().toString(wall, u"dd.MM.yy, HH:mm");
}

QString dayText(const QDateTime& date, const QDateTime& now, const QTimeZone* zone) {
  const QDate day = onWallClock(date, zone).date();
  const QDate today = onWallClock(now, zone).date();
  if (day == today) return QStringLiteral("Heute");
  // Steps back one calendar day rather than 24 hours, so days of 23 or 25 hours at a clock change
  // still match.
  if (day == today.addDays(-1)) return QStringLiteral("Gestern");
  return german().toString(day, u"dddd, d. MMMM yyyy");
}

QString bubbleTime(const QString& text, const QTimeZone* zone) {
  const auto date = parseServerDate(text);
  if (!date) return {};
  return QLocale().toString(onWallClock(*date, zone).time(), u"HH:mm");
}

}  // namespace

std::optional<QDateTime> parseServerDate(const QString& text) {
  // The character after the date, T or a space, tells the forms apart, so a text can match at most
  // one reader.
  if (auto date = readInternetDateTime(text)) return date;
  return readUtcWallClock(text);
}

bool isSameDay(const QDateTime& a, const QDateTime& b, const QTimeZone& zone) {
  return a.toTimeZone(zone).date() == b.toTimeZone(zone).date();
}

QString listenZeitLang(const QString& text, const QDateTime& now, const QTimeZone& zone) {
  return listTime(text, now, &zone);
}

// The null zone selects the system's local time.
QString listenZeitLang(const QString& text) {
  return listTime(text, QDateTime::currentDateTimeUtc(), nullptr);
}

QString dayLabel(const QDateTime& date, const QDateTime& now, const QTimeZone& zone) {
  return dayText(date, now, &zone);
}

QString dayLabel(const QDateTime& date) {
  return dayText(date, QDateTime::currentDateTimeUtc(), nullptr);
}

QString shortTime(const QString& text, const QTimeZone& zone) { return bubbleTime(text, &zone); }

QString shortTime(const QString& text) { return bubbleTime(text, nullptr); }

ServerDates::ServerDates(QObject* parent) : QObject(parent) {}

QString ServerDates::timeZoneId() const {
  return zone_ ? QString::fromUtf8(zone_->id()) : QString();
}

// An unknown id ends up like an empty one: no zone is stored and the system's applies.
// timeZoneId() then returns an empty text, not the id that was set.
void ServerDates::setTimeZoneId(const QString& id) {
  std::optional<QTimeZone> zone;
  if (!id.isEmpty()) {
    zone = QTimeZone(id.toUtf8());
    if (!zone->isValid()) zone.reset();
  }
  // Compares after validation, so going from empty to an unknown id emits nothing.
  if (zone == zone_) return;
  zone_ = std::move(zone);
  emit settingsChanged();
}

void ServerDates::setFixedNow(const QDateTime& now) {
  // Validity decides between fixed and real clock, so it belongs to the comparison.
  if (now == fixedNow_ && now.isValid() == fixedNow_.isValid()) return;
  fixedNow_ = now;
  emit settingsChanged();
}

QDateTime ServerDates::currentTime() const {
  return fixedNow_.isValid() ? fixedNow_ : QDateTime::currentDateTimeUtc();
}

QVariant ServerDates::parse(const QString& text) const {
  const auto date = parseServerDate(text);
  return date ? QVariant(*date) : QVariant();
}

QString ServerDates::listenZeitLang(const QString& text) const {
  // The pointer refers to the member and is used only during this call.
  return listTime(text, currentTime(), zone_ ? &*zone_ : nullptr);
}

QString ServerDates::dayLabel(const QDateTime& date) const {
  return dayText(date, currentTime(), zone_ ? &*zone_ : nullptr);
}

QString ServerDates::shortTime(const QString& text) const {
  return bubbleTime(text, zone_ ? &*zone_ : nullptr);
}

}  // namespace tavrin_app
