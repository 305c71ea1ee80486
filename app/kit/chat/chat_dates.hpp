#pragma once
// The server dates as the chat model keeps them: milliseconds since 1970,
// read once per message and compared as numbers. A thin layer over
// server_dates.hpp, the one reader of the server's time texts.
#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin_app::chat_dates {

// Absent when the text is not one of the server's time forms.
std::optional<std::int64_t> parseServerMillis(std::string_view text);

// Whether two moments fall on one day of the local calendar.
bool sameLocalDay(std::int64_t a, std::int64_t b);

// "Heute", "Gestern" or the German date of the local day of `millis`, seen
// at `now`.
QString dayLabel(std::int64_t millis, std::chrono::system_clock::time_point now);

// 2024-05-07T09:05:00Z: whole seconds, UTC.
std::string isoSecondsUtc(std::chrono::system_clock::time_point when);

}  // namespace tavrin_app::chat_dates
