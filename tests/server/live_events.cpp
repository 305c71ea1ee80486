/*
 * Numbers events as they are logged, turns them into JSON text frames, parses what clients send
 * back and lets test threads block until the server has recorded enough. EventLog and LiveLog each
 * guard their state with one mutex, and their getters return copies, so callers hold no reference
 * into shared data. LiveLog's recording methods change a field under the lock, then wake all
 * waiters on one condition variable, and each waiter rechecks its own predicate.
 */
#include "server/live_events.hpp"

#include <algorithm>

namespace tavrin_test {

// The whole batch is numbered under one lock, so its numbers stay consecutive even when threads
// append at once: with seq_ at 4, two events get 5 and 6.
std::vector<LiveEvent> EventLog::append(std::vector<LiveEvent> events) {
  std::lock_guard lock(mutex_);
  for (auto& event : events) {
    event.seq = ++seq_;
    events_.push_back(event);
  }
  return events;
}

// The bound is exclusive, so a client passes the last number it has: since(2) on events 1 to 4
// gives 3 and 4.
std::vector<LiveEvent> EventLog::since(std::int64_t seq) const {
  std::lock_guard lock(mutex_);
  std::vector<LiveEvent> result;
  for (const auto& event : events_) {
    if (event.seq > seq) result.push_back(event);
  }
  return result;
}

std::vector<LiveEvent> EventLog::all() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::int64_t EventLog::current_seq() const {
  std::lock_guard lock(mutex_);
  return seq_;
}

void EventLog::reset(std::int64_t seq) {
  std::lock_guard lock(mutex_);
  events_.clear();
  seq_ = seq;
}

std::string greeting_frame(std::int64_t seq) {
  return nlohmann::json{{"type", "welcome"}, {"seq", seq}}.dump();
}

std::string batch_frame(const std::vector<const LiveEvent*>& events) {
  nlohmann::json list = nlohmann::json::array();
  for (const LiveEvent* event : events) {
    // topic and only_user stay out of the frame; the caller must have filtered by them already.
    list.push_back({{"type", event->type}, {"data", event->data}, {"seq", event->seq}});
  }
  const std::int64_t seq = events.empty() ? 0 : events.back()->seq;
  return nlohmann::json{{"seq", seq}, {"events", std::move(list)}}.dump();
}

ClientFrame read_client_frame(std::string text) {
  ClientFrame frame;
  // With exceptions off, broken text parses to a discarded value, which is_object() rejects just
  // like a valid "[]". Parsing has to come before the text is moved into the frame.
  const auto parsed = nlohmann::json::parse(text, nullptr, false);
  frame.text = std::move(text);
  if (!parsed.is_object()) return frame;
  const auto action = parsed.find("action");
  if (action == parsed.end() || !action->is_string()) return frame;
  frame.action = action->get<std::string>();
  if (const auto topics = parsed.find("topics"); topics != parsed.end() && topics->is_array()) {
    for (const auto& topic : *topics) {
      if (topic.is_string()) frame.topics.push_back(topic.get<std::string>());
    }
  }
  // A since_seq such as "x" or 2.5 stays unset, and the session then ignores the replay.
  if (const auto since = parsed.find("since_seq");
      since != parsed.end() && since->is_number_integer()) {
    frame.since_seq = since->get<std::int64_t>();
  }
  return frame;
}

void LiveLog::record(ClientFrame frame) {
  {
    std::lock_guard lock(mutex_);
    frames_.push_back(std::move(frame));
  }
  changed_.notify_all();
}

std::vector<ClientFrame> LiveLog::frames() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

// The connection counts stay, since they describe the present state and not recorded history.
void LiveLog::clear() {
  std::lock_guard lock(mutex_);
  frames_.clear();
  closes_.clear();
  pings_ = 0;
  flood_bytes_ = 0;
}

// Counts everything since the last clear(), so frames recorded before the call satisfy it too.
bool LiveLog::wait_for_frames(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return frames_.size() >= count; });
}

void LiveLog::record_close(std::optional<std::uint16_t> code) {
  {
    std::lock_guard lock(mutex_);
    closes_.push_back(code);
  }
  changed_.notify_all();
}

std::vector<std::optional<std::uint16_t>> LiveLog::closes() const {
  std::lock_guard lock(mutex_);
  return closes_;
}

bool LiveLog::wait_for_closes(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return closes_.size() >= count; });
}

void LiveLog::record_ping() {
  {
    std::lock_guard lock(mutex_);
    ++pings_;
  }
  changed_.notify_all();
}

bool LiveLog::wait_for_pings(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return pings_ >= count; });
}

void LiveLog::record_flood(std::size_t bytes) {
  {
    std::lock_guard lock(mutex_);
    flood_bytes_ += bytes;
  }
  changed_.notify_all();
}

bool LiveLog::wait_for_flood_to_stall(std::chrono::milliseconds quiet,
                                      std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(mutex_);
  if (!changed_.wait_until(lock, deadline, [&] { return flood_bytes_ > 0; })) return false;
  for (;;) {
    const std::size_t before = flood_bytes_;
    // Any new bytes start another quiet period, but none runs past the deadline.
    const auto until = std::min(deadline, std::chrono::steady_clock::now() + quiet);
    changed_.wait_until(lock, until, [&] { return flood_bytes_ != before; });
    // An unchanged count can also mean that the deadline cut the quiet period short, which counts
    // as failure.
    if (flood_bytes_ == before) return std::chrono::steady_clock::now() < deadline;
  }
}

void LiveLog::set_counts(std::size_t connected, std::size_t subscribed) {
  {
    std::lock_guard lock(mutex_);
    connected_ = connected;
    subscribed_ = subscribed;
  }
  changed_.notify_all();
}

std::size_t LiveLog::subscribed() const {
  std::lock_guard lock(mutex_);
  return subscribed_;
}

// A count that is reached and left again before the waiter wakes is missed.
bool LiveLog::wait_for_connected(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return connected_ == count; });
}

bool LiveLog::wait_for_subscribed(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return subscribed_ >= count; });
}

}  // namespace tavrin_test
