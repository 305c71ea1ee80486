/*
 * Turns pending scheduled entries into stored messages once their time has come.
 * deliver_due_scheduled makes one pass under its caller's lock and leaves each due entry to send,
 * which changes the status so that later passes skip it. set_schedule_time and run_schedule_sender
 * both run that pass inside ServerState::with and emit the collected events after the lock is
 * released.
 */
#include "server/schedule_delivery.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>

#include "server/action_values.hpp"
#include "server/activity_store.hpp"
#include "server/conversation_store.hpp"
#include "server/message_store.hpp"

namespace tavrin_test {
namespace {

using nlohmann::json;

// A missing key and a value of another type both give nullopt, so a malformed field falls back to
// its default instead of throwing.
std::optional<std::string> text_member(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::int64_t> int_member(const json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? std::nullopt : int_value(*it);
}

// A staged file as the sent message carries it: the server's stored name and
// the uploader's name only as a label.
StoredAttachment sent_attachment(const json& staged) {
  return {.filename = text_member(staged, "filename").value_or(""),
          .original_name = text_member(staged, "original_name").value_or(""),
          .thumb_filename = text_member(staged, "thumb_filename"),
          .mime_type = text_member(staged, "mime_type").value_or(""),
          .size = int_member(staged, "size").value_or(0),
          .width = int_member(staged, "width"),
          .height = int_member(staged, "height"),
          .waveform = text_member(staged, "waveform_b64"),
          .caption = text_member(staged, "caption")};
}

void send(StateData& data, StoredScheduled& entry, std::int64_t now, PendingEvents& pending) {
  // Membership is tested at sending time. A failed entry is not retried, because only "pending"
  // ones are picked up.
  if (!is_participant(data, entry.conversation_id, entry.user_id)) {
    entry.status = "failed";
    return;
  }
  // The message is stamped with the pass's time, not the planned one: an entry due at 100 but sent
  // at 160 is created at 160.
  StoredMessage message{.conversation_id = entry.conversation_id,
                        .user_id = entry.user_id,
                        .type = entry.type,
                        .body = entry.body,
                        .created_at = server_time(static_cast<std::time_t>(now)),
                        .reply_to_id = entry.reply_to_id};
  for (const auto& staged : entry.attachments)
    if (staged.is_object()) message.attachments.push_back(sent_attachment(staged));
  // The message is moved away here, so its id and the live event are taken from the stored one.
  const StoredMessage& stored = data.area<MessageData>().add(std::move(message));
  entry.status = "sent";
  entry.sent_message_id = stored.id;
  pending.add("messenger-message", live_message_json(stored, data));
}

}  // namespace

std::int64_t schedule_now(StateData& data) {
  if (const auto fixed = data.area<ScheduleClock>().now) return *fixed;
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int deliver_due_scheduled(StateData& data, PendingEvents& pending) {
  // Read once, so the whole pass judges and stamps its entries by the same time.
  const std::int64_t now = schedule_now(data);
  int handled = 0;
  for (auto& entry : data.area<ActivityData>().scheduled) {
    // An entry due exactly now is sent: at 100, one scheduled for 100 goes and one for 101 waits.
    if (entry.status != "pending" || entry.scheduled_at > now) continue;
    send(data, entry, now, pending);
    ++handled;
  }
  return handled;
}

int set_schedule_time(ServerState& state, EventSink& events, std::int64_t unix_seconds) {
  PendingEvents pending;
  const int handled = state.with([&](StateData& data) {
    // Setting the clock and delivering share one lock, so a running sender cannot slip in between.
    // The clock then stands still at this value.
    data.area<ScheduleClock>().now = unix_seconds;
    return deliver_due_scheduled(data, pending);
  });
  pending.emit(events);
  return handled;
}

}  // namespace tavrin_test

namespace tavrin_test {

void run_schedule_sender(ServerState& state, EventSink& events, std::stop_token stop,
                         const std::function<void()>& after_sending) {
  std::mutex mutex;
  std::condition_variable_any wake;
  std::unique_lock lock(mutex);
  while (!stop.stop_requested()) {
    PendingEvents pending;
    const int sent =
        state.with([&](StateData& data) { return deliver_due_scheduled(data, pending); });
    // Runs outside the state lock and before the events go out. The count includes failed entries,
    // so their new status triggers it too.
    if (sent > 0 && after_sending) after_sending();
    pending.emit(events);
    // Nothing notifies this condition and its predicate is always false, so the wait ends after
    // five seconds or as soon as a stop is requested.
    wake.wait_for(lock, stop, std::chrono::seconds(5), [] { return false; });
  }
}

}  // namespace tavrin_test
