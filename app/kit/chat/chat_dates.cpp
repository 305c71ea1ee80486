#include "chat/chat_dates.hpp"

#include <QDateTime>
#include <QLocale>
#include <cctype>

namespace tavrin_app::chat_dates {

namespace {

// Reads exactly `width` decimal digits at `pos`.
std::optional<int> digits(std::string_view text, std::size_t pos, std::size_t width) {
  if (pos + width > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = pos; i < pos + width; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!std::isdigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool at(std::string_view text, std::size_t pos, char expected) {
  return pos < text.size() && text[pos] == expected;
}

}  // namespace

std::optional<std::int64_t> parseServerMillis(std::string_view text) {
  // yyyy-MM-ddTHH:mm:ss or yyyy-MM-dd HH:mm:ss: the common head.
  const auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
  const auto hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  if (!at(text, 4, '-') || !at(text, 7, '-') || !at(text, 13, ':') || !at(text, 16, ':'))
    return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(*year),
                                         std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day))};
  if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;

  std::int64_t millis = 0;
  std::int64_t offsetMinutes = 0;
  if (at(text, 10, ' ')) {
    if (text.size() != 19) return std::nullopt;  // the plain form carries no zone
  } else if (at(text, 10, 'T')) {
    std::size_t pos = 19;
    if (at(text, pos, '.')) {
      const std::size_t start = ++pos;
      while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos;
      if (pos == start) return std::nullopt;
      // Milliseconds from the first three digits; finer digits are dropped.
      int scale = 100;
      for (std::size_t i = start; i < pos && scale > 0; ++i, scale /= 10)
        millis += (text[i] - '0') * scale;
    }
    if (at(text, pos, 'Z') && pos + 1 == text.size()) {
      // UTC
    } else if ((at(text, pos, '+') || at(text, pos, '-')) && pos + 6 == text.size() &&
               at(text, pos + 3, ':')) {
      const auto zoneHours = digits(text, pos + 1, 2), zoneMinutes = digits(text, pos + 4, 2);
      if (!zoneHours || !zoneMinutes || *zoneHours > 23 || *zoneMinutes > 59) return std::nullopt;
      offsetMinutes = (*zoneHours * 60 + *zoneMinutes) * (text[pos] == '-' ? -1 : 1);
    } else {
      return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  const auto days = std::chrono::sys_days(date).time_since_epoch().count();
  const std::int64_t seconds =
      static_cast<std::int64_t>(days) * 86400 + *hour * 3600 + *minute * 60 + *second;
  return (seconds - offsetMinutes * 60) * 1000 + millis;
}

QDate localDay(std::int64_t millis) {
  return QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime).date();
}

QString dayLabel(QDate day, QDate today) {
  if (day == today) return QStringLiteral("Heute");
  if (day == today.addDays(-1)) return QStringLiteral("Gestern");
  return QLocale(QLocale::German, QLocale::Germany)
      .toString(day, QStringLiteral("dddd, d. MMMM yyyy"));
}

std::string isoSecondsUtc(std::chrono::system_clock::time_point when) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(when).time_since_epoch().count();
  return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate).toStdString();
}

}  // namespace tavrin_app::chat_dates
