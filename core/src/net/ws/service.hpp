#pragma once
// The live connection engine: one background thread keeps a WebSocket to the
// server's live endpoint open, subscribes on every greeting, asks for a replay
// after its cursor when it resumes, hands every decoded event to the listener
// in arrival order and reconnects with a growing pause until told to stop.
// It reports nothing outwards and logs nothing.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "net/ws/events.hpp"
#include "net/ws/transport.hpp"

namespace tavrin_core::net::ws {

struct WebSocketService {
  bool resume = false;         // every greeting asks for a replay after the cursor
  std::int64_t start_seq = 0;  // the cursor's start; meaningful only when resuming
  std::string ws_url;          // the live endpoint, without the token
  std::string token;           // unencoded

  // Resuming exactly when a start sequence is given, clamped to at least 0.
  static WebSocketService from_start(std::optional<std::int64_t> start_seq, std::string ws_url,
                                     std::string token);
};

using StopFlag = std::shared_ptr<std::atomic<bool>>;
using SeqCell = std::shared_ptr<std::atomic<std::int64_t>>;  // may be null

// Time as the pause between attempts sees it. The real one is the steady
// clock; tests inject one that only counts.
class PauseClock {
 public:
  virtual ~PauseClock() = default;
  virtual std::chrono::steady_clock::time_point now() = 0;
  virtual void sleep_for(std::chrono::milliseconds duration) = 0;
};

PauseClock& steady_pause_clock();

// Connects to `url`; gives up once `stop` reads true.
using Connector = std::function<std::unique_ptr<WsConnection>(const std::string& url,
                                                              const std::atomic<bool>& stop)>;

// What the engine runs on; the defaults are the real network and clock.
struct Environment {
  Connector connect;            // empty: connect_websocket
  PauseClock* clock = nullptr;  // null: steady_pause_clock()
};

// The connect/read/reconnect loop; returns only once `stop` is seen set, within
// the read time-out and a short bound in every state. A failure escaping the
// listener ends the run quietly (no Disconnected); any other failure, an
// allocation failure included, ends the attempt like a broken connection.
void run_resuming(WebSocketService service, std::shared_ptr<WsListener> listener, StopFlag stop,
                  SeqCell seq_cell, Environment environment = {});

// One thread running run_resuming; the caller sets `stop` and joins it.
std::thread start_live_thread(std::optional<std::int64_t> start_seq, std::string ws_url,
                              std::string token, std::shared_ptr<WsListener> listener,
                              StopFlag stop, SeqCell seq_cell, Environment environment = {});

// ---- the protocol's pieces, exposed for tests ----

// {"action":"subscribe","topics":["messenger","user"]}
std::string build_subscribe();
// {"action":"replay","since_seq":<seq>}
std::string build_replay(std::int64_t seq);

// ws_url + "?token=" + the token's UTF-8 bytes percent-encoded (unreserved
// characters kept, every other byte as %XX in upper case).
std::string live_url_with_token(std::string_view ws_url, std::string_view token);

// The pause before the next attempt: 3 s doubling per failed attempt in a row,
// at most 60 s; an attempt that got connected starts the doubling over.
struct PauseSchedule {
  std::uint32_t attempts = 0;  // saturating
  std::chrono::milliseconds next(bool connected);
};

inline constexpr std::chrono::milliseconds kReadTimeout{1000};
inline constexpr std::chrono::milliseconds kPauseSlice{200};

}  // namespace tavrin_core::net::ws
