#pragma once
// The server's sender of scheduled messages and the clock it goes by. Tests
// move the clock instead of waiting: every pending message whose time has come
// is then posted into its conversation, as the real server's sender does.
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>

#include "server/live_events.hpp"
#include "server/server_state.hpp"

namespace tavrin_test {

struct PendingEvents;

// Reached through `StateData::area<ScheduleClock>()`.
struct ScheduleClock {
  std::optional<std::int64_t> now;  // Unix seconds; unset: the real time
};

// Unix seconds by the schedule clock.
std::int64_t schedule_now(StateData& data);

// Posts every due pending message: a message of its author with its text,
// reply and staged files, status "sent" with that message's id. An author who
// left the conversation meanwhile gets status "failed" instead. Returns how
// many were handled; their live events go into `pending`.
int deliver_due_scheduled(StateData& data, PendingEvents& pending);

// Sets the schedule clock and sends what is due by then; returns how many.
int set_schedule_time(ServerState& state, EventSink& events, std::int64_t unix_seconds);

// The demo server's sender: every few seconds, by the wall clock (or the
// schedule clock when one is set), sends what is due and then runs
// `after_sending` (to save the state: a restart must not send it twice);
// returns when `stop` is requested.
void run_schedule_sender(ServerState& state, EventSink& events, std::stop_token stop,
                         const std::function<void()>& after_sending = {});

}  // namespace tavrin_test
