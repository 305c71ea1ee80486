/*
 * Derives a starting id from the clock and lifts the id counters of the separate stores to it.
 * first_fresh_id yields the number, and start_ids_at applies it to the counters within one
 * ServerState::with call.
 */
#include "server/fresh_ids.hpp"

#include <algorithm>

#include "server/account_store.hpp"
#include "server/activity_store.hpp"
#include "server/cloud_store.hpp"
#include "server/conversation_store.hpp"
#include "server/e2e_store.hpp"
#include "server/federation_store.hpp"
#include "server/message_store.hpp"

namespace tavrin_test {

std::int64_t first_fresh_id(std::chrono::system_clock::time_point now) {
  // Below 2^53 until the year 2255: the application's views read ids as doubles.
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
  // A clock set before 1970 gives a negative count, so the result is held at 1 or more. The
  // explicit template type is needed because 1 and micros may differ in type.
  return std::max<std::int64_t>(1, micros);
}

void start_ids_at(ServerState& state, std::int64_t first) {
  state.with([first](StateData& data) {
    // Takes the counter by reference and keeps the larger value: with first at 1000, a counter at
    // 7 becomes 1000 and one at 1500 stays.
    const auto raise = [first](std::int64_t& counter) { counter = std::max(counter, first); };
    raise(data.next_user_id);
    raise(data.area<ConversationData>().next_id);
    auto& messages = data.area<MessageData>();
    raise(messages.next_message_id);
    raise(messages.next_attachment_id);
    auto& e2e = data.area<E2eData>();
    raise(e2e.next_account_id);
    raise(e2e.next_message_id);
    auto& activity = data.area<ActivityData>();
    raise(activity.next_activity_id);
    raise(activity.next_scheduled_id);
    raise(data.area<CloudData>().next_item_id);
    raise(data.area<DeviceData>().next_id);
    auto& federation = data.area<FederationData>();
    raise(federation.next_identity_id);
    raise(federation.next_invite_id);
    raise(federation.next_contact_id);
    raise(federation.next_report_id);
  });
}

}  // namespace tavrin_test
