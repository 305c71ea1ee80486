/*
 * Converts millisecond counts and clock time points into UTC QDateTime values and hands them to
 * the parser and day helpers of server_dates.hpp. The system time zone is passed along only for
 * day questions, so stored numbers stay independent of the zone.
 */
#include "chat/chat_dates.hpp"

#include <QDateTime>
#include <QTimeZone>

#include "chat/server_dates.hpp"

namespace tavrin_app::chat_dates {

namespace {

QDateTime utc(std::int64_t millis) { return QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC); }

QDateTime utc(std::chrono::system_clock::time_point when) {
  return utc(
      std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count());
}

}  // namespace

std::optional<std::int64_t> parseServerMillis(std::string_view text) {
  const auto date =
      parseServerDate(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  if (!date) return std::nullopt;
  return date->toMSecsSinceEpoch();
}

bool sameLocalDay(std::int64_t a, std::int64_t b) {
  return isSameDay(utc(a), utc(b), QTimeZone::systemTimeZone());
}

QString dayLabel(std::int64_t millis, std::chrono::system_clock::time_point now) {
  return tavrin_app::dayLabel(utc(millis), utc(now), QTimeZone::systemTimeZone());
}

std::string isoSecondsUtc(std::chrono::system_clock::time_point when) {
  // floor rounds towards the past even before 1970, where a plain cast rounds towards zero: -1.5 s
  // becomes -2, not -1.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(when).time_since_epoch().count();
  return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate).toStdString();
}

}  // namespace tavrin_app::chat_dates
