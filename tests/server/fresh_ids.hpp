#pragma once
// Where a new state's counters start. Clients keep the server's ids beyond
// one server run (a secure chat's history and failure table by message id,
// its sessions by device account id, histories by conversation id), so a
// server whose data was started over must not give out an id that an earlier
// one gave out: a new state starts every counter at the clock's microseconds
// since 1970, which grow faster than any server hands out ids. What was made
// before (the demo data) keeps its small ids; a state read from a file keeps
// its counters.
#include <chrono>
#include <cstdint>

#include "server/server_state.hpp"

namespace tavrin_test {

// The first id of a state made at `now`.
std::int64_t first_fresh_id(std::chrono::system_clock::time_point now);

// Raises every counter of ids a client keeps to at least `first`; never lowers one.
void start_ids_at(ServerState& state, std::int64_t first);

}  // namespace tavrin_test
