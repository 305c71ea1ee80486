#pragma once
// What the schedule sheets show of a scheduled message: its send time and the
// text of its row, and whether the compose sheet may schedule.
#include <QString>
#include <cstdint>
#include <vector>

#include "xbind/app_types.hpp"

namespace tavrin_app::schedule_texts {

// A send time (Unix seconds) in the local time zone, as German dates read:
// "16.12.2026, 14:05".
QString formatSchedule(std::int64_t seconds);

// The text if there is one, else "(leer)", else the attachment count.
QString displayBody(const binding::FfiScheduledMessage& entry);

// Text after trimming, or at least one staged attachment; a running upload
// does not matter.
bool canSchedule(const QString& draft, std::size_t stagedCount);

// Whole seconds since 1970, the fraction dropped (toward zero).
std::int64_t wholeSeconds(std::int64_t millisecondsSinceEpoch);

}  // namespace tavrin_app::schedule_texts
