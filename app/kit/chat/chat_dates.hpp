#pragma once
// The server's time texts as the chat reads them, and the day label of the
// timeline's dividers. Kept in one place so the chat switches to the
// application-wide date helpers in one step.
#include <QDate>
#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin_app::chat_dates {

// Milliseconds since 1970 of a server time text: the internet date-time form
// with a zone designator (with or without fractional seconds), or
// "yyyy-MM-dd HH:mm:ss" taken as UTC. Absent for anything else; the text is
// used as it is (no trimming).
std::optional<std::int64_t> parseServerMillis(std::string_view text);

// The local calendar day of a moment.
QDate localDay(std::int64_t millis);

// "Heute", "Gestern", else the German weekday, day, month and year
// ("Dienstag, 7. Mai 2024").
QString dayLabel(QDate day, QDate today);

// 2024-05-07T09:05:00Z: whole seconds, UTC.
std::string isoSecondsUtc(std::chrono::system_clock::time_point when);

}  // namespace tavrin_app::chat_dates
