#pragma once
// The live endpoint's data, free of the network library: the global event log
// with its sequence numbers, the frames the server sends, and the record of
// frames clients sent.
//
// Frames the server sends (text messages):
//   greeting: {"seq":<current>,"type":"welcome"}
//   batch:    {"events":[{"data":...,"seq":<n>,"type":"messenger-..."}, ...],"seq":<last n>}
// Frames a client sends:
//   {"action":"subscribe","topics":["messenger","user"]}
//   {"action":"replay","since_seq":<n>}
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavrin_test {

struct LiveEvent {
  std::string type;  // e.g. "messenger-message"
  nlohmann::json data;
  std::string topic = "messenger";  // clients get it only when subscribed to this topic
  std::int64_t seq = 0;             // set by the log
  // Only this user's connections get it (e.g. the one removed from a group).
  std::optional<std::int64_t> only_user = std::nullopt;
};

// Where handlers and tests put new events. The server implements it: it logs
// the events and pushes them to the subscribed connections as one batch.
class EventSink {
 public:
  virtual ~EventSink() = default;
  // One event as a batch of its own; returns its sequence number.
  virtual std::int64_t emit_event(std::string type, nlohmann::json data,
                                  std::string topic = "messenger") = 0;
  // Several events in one batch frame; returns the last sequence number.
  virtual std::int64_t emit_batch(std::vector<LiveEvent> events) = 0;
};

class EventLog {
 public:
  // Numbers the events (continuing after the current sequence), stores them
  // and returns them numbered.
  std::vector<LiveEvent> append(std::vector<LiveEvent> events);
  std::vector<LiveEvent> since(std::int64_t seq) const;
  std::vector<LiveEvent> all() const;
  std::int64_t current_seq() const;
  // Drops every event; the next event gets `seq + 1`.
  void reset(std::int64_t seq);

 private:
  mutable std::mutex mutex_;
  std::vector<LiveEvent> events_;
  std::int64_t seq_ = 0;
};

std::string greeting_frame(std::int64_t seq);
// A batch of numbered events; its "seq" is the last event's (0 when empty).
// Takes pointers so that a session filtering the log copies no event data.
std::string batch_frame(const std::vector<const LiveEvent*>& events);

// A text frame a client sent, with what the server understood of it.
struct ClientFrame {
  std::uint64_t connection_id = 0;
  std::int64_t user_id = 0;
  std::string text;
  std::optional<std::string> action;      // "subscribe", "replay", ... when readable
  std::vector<std::string> topics;        // of a subscribe frame
  std::optional<std::int64_t> since_seq;  // of a replay frame
};

// Reads what a client frame asks for; unreadable frames give a frame with no action.
ClientFrame read_client_frame(std::string text);

// The frames clients sent, plus the connection counts tests wait on.
class LiveLog {
 public:
  void record(ClientFrame frame);
  std::vector<ClientFrame> frames() const;
  void clear();
  bool wait_for_frames(std::size_t count, std::chrono::milliseconds timeout) const;

  // Close frames clients sent: the status code, none for a Close without one.
  void record_close(std::optional<std::uint16_t> code);
  std::vector<std::optional<std::uint16_t>> closes() const;
  bool wait_for_closes(std::size_t count, std::chrono::milliseconds timeout) const;

  // Pings clients sent (keep-alive).
  void record_ping();
  bool wait_for_pings(std::size_t count, std::chrono::milliseconds timeout) const;

  // Bytes of pings a flooding connection got written (LiveFault::PingFlood).
  void record_flood(std::size_t bytes);
  // Waits until the flood has written something and then nothing for `quiet`:
  // the socket buffers on both sides are full, the client's send buffer too.
  bool wait_for_flood_to_stall(std::chrono::milliseconds quiet,
                               std::chrono::milliseconds timeout) const;

  void set_counts(std::size_t connected, std::size_t subscribed);
  std::size_t subscribed() const;
  // Waits until exactly `count` connections are open (0 waits for all to end).
  bool wait_for_connected(std::size_t count, std::chrono::milliseconds timeout) const;
  bool wait_for_subscribed(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<ClientFrame> frames_;
  std::vector<std::optional<std::uint16_t>> closes_;
  std::size_t pings_ = 0;
  std::size_t flood_bytes_ = 0;
  std::size_t connected_ = 0;
  std::size_t subscribed_ = 0;
};

}  // namespace tavrin_test
