/*
 * Formats a server time for a list row and takes initials from a name. listenZeit converts both
 * times to local time first, then tests from near to far: same date, the day before, more than six
 * whole days, and the weekday for what is left. The ListFormat methods pass their arguments on to
 * the free functions.
 */
#include "conversations/list_time.hpp"

#include "chat/server_dates.hpp"

#include <QLocale>
#include <QTextBoundaryFinder>
#include <QTimeZone>

namespace tavrin_app {
namespace {

// Whole days from `then` to `now` on the local calendar, counted like a
// calendar's day difference: a day is complete only once its time of day is
// reached again.
qint64 wholeDaysBetween(const QDateTime& then, const QDateTime& now) {
  qint64 days = then.date().daysTo(now.date());
  // From Monday 18:00 to the next Monday 09:00 the dates differ by 7, but the last day is not
  // complete, so 6 is returned and the row still shows the weekday. From 18:00 on it is 7 and the
  // row shows the date.
  if (days > 0 && now.time() < then.time()) --days;
  if (days < 0 && now.time() > then.time()) ++days;
  return days;
}

QString firstCharacter(const QString& piece) {
  // Cutting at a grapheme boundary keeps an emoji or a letter with combining marks whole, where
  // taking one QChar could split it.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, piece);
  const qsizetype end = finder.toNextBoundary();
  return end > 0 ? piece.left(end) : piece;
}

}  // namespace

QString listenZeit(const QString& text, const QDateTime& now) {
  const auto parsed = parseServerDate(text);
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
