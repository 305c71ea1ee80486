#include "conversations/list_time.hpp"

#include <QLocale>
#include <QTextBoundaryFinder>
#include <QTimeZone>

namespace tavrin_app {
namespace {

// The server's two forms, read by hand: the list parses thousands of them,
// and Qt's general readers take about fifty times as long.
class TimeText {
 public:
  explicit TimeText(QStringView text) : text_(text) {}

  bool atEnd() const { return at_ == text_.size(); }
  bool take(QChar c) {
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  // Exactly `count` ASCII digits.
  std::optional<int> number(int count) {
    if (at_ + count > text_.size()) return std::nullopt;
    int value = 0;
    for (int i = 0; i < count; ++i) {
      const QChar c = text_[at_ + i];
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
      value = value * 10 + (c.unicode() - '0');
    }
    at_ += count;
    return value;
  }
  // One or more digits after the decimal point, as milliseconds.
  std::optional<int> fraction() {
    int millis = 0;
    int digits = 0;
    while (at_ < text_.size() && text_[at_] >= QLatin1Char('0') && text_[at_] <= QLatin1Char('9')) {
      if (digits < 3) millis = millis * 10 + (text_[at_].unicode() - '0');
      ++digits;
      ++at_;
    }
    if (digits == 0) return std::nullopt;
    for (; digits < 3; ++digits) millis *= 10;
    return millis;
  }

 private:
  QStringView text_;
  qsizetype at_ = 0;
};

constexpr qint64 kUnixEpochJulianDay = 2440588;

// Date and time of day as written, in UTC; nothing for impossible values.
std::optional<qint64> utcMillis(TimeText& text, QChar separator) {
  const auto year = text.number(4);
  if (!year || !text.take(QLatin1Char('-'))) return std::nullopt;
  const auto month = text.number(2);
  if (!month || !text.take(QLatin1Char('-'))) return std::nullopt;
  const auto day = text.number(2);
  if (!day || !text.take(separator)) return std::nullopt;
  const auto hour = text.number(2);
  if (!hour || !text.take(QLatin1Char(':'))) return std::nullopt;
  const auto minute = text.number(2);
  if (!minute || !text.take(QLatin1Char(':'))) return std::nullopt;
  const auto second = text.number(2);
  if (!second) return std::nullopt;
  const QDate date(*year, *month, *day);
  if (!date.isValid() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  const qint64 days = date.toJulianDay() - kUnixEpochJulianDay;
  return ((days * 24 + *hour) * 60 + *minute) * 60'000 + qint64{*second} * 1000;
}

std::optional<qint64> isoMillis(QStringView view) {
  TimeText text(view);
  auto millis = utcMillis(text, QLatin1Char('T'));
  if (!millis) return std::nullopt;
  if (text.take(QLatin1Char('.'))) {
    const auto fraction = text.fraction();
    if (!fraction) return std::nullopt;
    *millis += *fraction;
  }
  if (text.take(QLatin1Char('Z'))) return text.atEnd() ? millis : std::nullopt;
  const bool ahead = text.take(QLatin1Char('+'));
  if (!ahead && !text.take(QLatin1Char('-'))) return std::nullopt;
  const auto hours = text.number(2);
  if (!hours || !text.take(QLatin1Char(':'))) return std::nullopt;
  const auto minutes = text.number(2);
  if (!minutes || *hours > 23 || *minutes > 59 || !text.atEnd()) return std::nullopt;
  const qint64 offset = (qint64{*hours} * 60 + *minutes) * 60'000;
  return ahead ? *millis - offset : *millis + offset;
}

std::optional<qint64> plainMillis(QStringView view) {
  TimeText text(view);
  auto millis = utcMillis(text, QLatin1Char(' '));
  return millis && text.atEnd() ? millis : std::nullopt;
}

// Whole days from `then` to `now` on the local calendar, counted like a
// calendar's day difference: a day is complete only once its time of day is
// reached again.
qint64 wholeDaysBetween(const QDateTime& then, const QDateTime& now) {
  qint64 days = then.date().daysTo(now.date());
  if (days > 0 && now.time() < then.time()) --days;
  if (days < 0 && now.time() > then.time()) ++days;
  return days;
}

QString firstCharacter(const QString& piece) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, piece);
  const qsizetype end = finder.toNextBoundary();
  return end > 0 ? piece.left(end) : piece;
}

}  // namespace

std::optional<QDateTime> readServerTime(const QString& text) {
  auto millis = isoMillis(text);
  if (!millis) millis = plainMillis(text);
  if (!millis) return std::nullopt;
  return QDateTime::fromMSecsSinceEpoch(*millis, QTimeZone::utc());
}

QString listenZeit(const QString& text, const QDateTime& now) {
  const auto parsed = readServerTime(text);
  if (!parsed) return QString();
  const QDateTime local = parsed->toLocalTime();
  const QDateTime localNow = now.toLocalTime();
  if (local.date() == localNow.date()) {
    return QLocale::system().toString(local, QStringLiteral("HH:mm"));
  }
  if (local.date() == localNow.date().addDays(-1)) return QStringLiteral("Gestern");
  const QLocale german(QLocale::German, QLocale::Germany);
  if (wholeDaysBetween(local, localNow) > 6) {
    return german.toString(local, QStringLiteral("dd.MM.yy"));
  }
  return german.toString(local, QStringLiteral("dddd"));
}

QString initialenVon(const QString& name) {
  QString initials;
  int taken = 0;
  for (const auto& piece : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (taken == 2) break;
    initials += firstCharacter(piece);
    ++taken;
  }
  return initials.isEmpty() ? QStringLiteral("?") : initials.toUpper();
}

QString ListFormat::listenZeit(const QString& text) const {
  return tavrin_app::listenZeit(text, QDateTime::currentDateTime());
}

QString ListFormat::listenZeitAm(const QString& text, const QDateTime& now) const {
  return tavrin_app::listenZeit(text, now);
}

}  // namespace tavrin_app
