#include "net/ws/service.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace tavrin_core::net::ws {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kFirstPause{3000};
constexpr milliseconds kLongestPause{60000};

class SteadyPauseClock final : public PauseClock {
 public:
  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
  void sleep_for(milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

bool unreserved(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

// One run of the engine. Lives on the run's thread only.
class Engine {
 public:
  Engine(WebSocketService service, WsListener& listener, const std::atomic<bool>& stop,
         std::atomic<std::int64_t>* seq_cell, Environment environment)
      : service_(std::move(service)),
        listener_(listener),
        stop_(stop),
        seq_cell_(seq_cell),
        connect_(environment.connect
                     ? std::move(environment.connect)
                     : Connector([](const std::string& url, const std::atomic<bool>& stop_flag) {
                         return connect_websocket(url, {.stop = &stop_flag});
                       })),
        clock_(environment.clock ? *environment.clock : steady_pause_clock()) {}

  void run() {
    if (stopped()) return;
    cursor_ = service_.resume ? std::max<std::int64_t>(service_.start_seq, 0) : 0;
    for (;;) {
      const bool connected = attempt();
      publish();
      deliver(WsEvent::Disconnected{});
      if (stopped()) return;
      if (!pause(schedule_.next(connected))) return;
    }
  }

 private:
  bool stopped() const { return stop_.load(std::memory_order_acquire); }

  void publish() {
    if (seq_cell_ != nullptr) seq_cell_->store(cursor_, std::memory_order_release);
  }

  // One connection from connect to release; true when it got connected. Only
  // a failing listener ends the thread; every other failure (an allocation
  // failure on a huge frame, say) ends just this attempt.
  bool attempt() {
    std::unique_ptr<WsConnection> connection;
    try {
      connection = connect_(live_url_with_token(service_.ws_url, service_.token), stop_);
      if (!connection) return false;
      serve(*connection);
    } catch (const ListenerFailed&) {
      throw;
    } catch (...) {
      // The connection is dropped without a Close, as after a read failure.
    }
    return connection != nullptr;
  }

  void serve(WsConnection& connection) {
    (void)connection.set_read_timeout(kReadTimeout);  // a failure only slows down stopping
    deliver(WsEvent::Connected{});
    if (stopped()) {
      connection.close_without_status();
      return;
    }
    for (;;) {
      const ReadResult result = connection.read();
      switch (result.kind) {
        case ReadKind::Text: on_frame(connection, result.text); break;
        case ReadKind::Close:
        case ReadKind::Failed: return;
        case ReadKind::Ignored:
        case ReadKind::TimedOut: break;
      }
      if (stopped()) {
        connection.close_without_status();
        return;
      }
    }
  }

  // What escapes the listener, told apart from the engine's own failures.
  struct ListenerFailed {};

  void deliver(WsEvent event) {
    try {
      listener_.on_event(std::move(event));
    } catch (...) {
      throw ListenerFailed{};
    }
  }

  void on_frame(WsConnection& connection, std::string_view text) {
    ServerFrame frame = parse_server_frame(text);
    if (const auto* welcome = frame.get_if<ServerFrame::Welcome>()) {
      on_welcome(connection, welcome->seq);
    } else if (auto* batch = frame.get_if<ServerFrame::Events>()) {
      on_batch(*batch);
    }
  }

  // A failed send is ignored: a broken connection shows at the next read.
  void on_welcome(WsConnection& connection, std::int64_t seq) {
    (void)connection.send_text(build_subscribe());
    if (service_.resume) {
      // The server's log restarted below our cursor: everything it has is new.
      if (seq < cursor_) cursor_ = 0;
      (void)connection.send_text(build_replay(cursor_));
    } else {
      cursor_ = std::max<std::int64_t>(seq, 0);
      service_.resume = true;
    }
    publish();
  }

  void on_batch(ServerFrame::Events& batch) {
    if (batch.seq && *batch.seq >= 1 && *batch.seq > cursor_) cursor_ = *batch.seq;
    for (auto& event : batch.events) deliver(std::move(event));
    publish();
  }

  // Sleeps the pause in slices so that a stop takes effect within one slice;
  // false when stopped.
  bool pause(milliseconds length) {
    const auto deadline = clock_.now() + length;
    for (;;) {
      if (stopped()) return false;
      const auto remaining = std::chrono::duration_cast<milliseconds>(deadline - clock_.now());
      if (remaining <= milliseconds::zero()) break;
      clock_.sleep_for(std::min(remaining, kPauseSlice));
    }
    return !stopped();
  }

  WebSocketService service_;
  WsListener& listener_;
  const std::atomic<bool>& stop_;
  std::atomic<std::int64_t>* seq_cell_;
  Connector connect_;
  PauseClock& clock_;
  std::int64_t cursor_ = 0;
  PauseSchedule schedule_;
};

}  // namespace

WebSocketService WebSocketService::from_start(std::optional<std::int64_t> start_seq,
                                              std::string ws_url, std::string token) {
  WebSocketService service;
  service.resume = start_seq.has_value();
  service.start_seq = std::max<std::int64_t>(start_seq.value_or(0), 0);
  service.ws_url = std::move(ws_url);
  service.token = std::move(token);
  return service;
}

PauseClock& steady_pause_clock() {
  static SteadyPauseClock clock;  // stateless
  return clock;
}

milliseconds PauseSchedule::next(bool connected) {
  const std::uint32_t exponent = connected ? 0 : attempts;
  // 3000 << 5 already passes the limit, so larger exponents need no arithmetic.
  const milliseconds length =
      exponent >= 5 ? kLongestPause
                    : std::min<milliseconds>(kFirstPause * (1 << exponent), kLongestPause);
  attempts = exponent == std::numeric_limits<std::uint32_t>::max() ? exponent : exponent + 1;
  return length;
}

void run_resuming(WebSocketService service, std::shared_ptr<WsListener> listener, StopFlag stop,
                  SeqCell seq_cell, Environment environment) {
  if (!listener || !stop) return;
  try {
    Engine(std::move(service), *listener, *stop, seq_cell.get(), std::move(environment)).run();
  } catch (...) {
    // A failing listener ends this thread alone; the socket and the shared
    // items are released on the way out and nothing is reported.
  }
}

std::thread start_live_thread(std::optional<std::int64_t> start_seq, std::string ws_url,
                              std::string token, std::shared_ptr<WsListener> listener,
                              StopFlag stop, SeqCell seq_cell, Environment environment) {
  return std::thread(
      run_resuming, WebSocketService::from_start(start_seq, std::move(ws_url), std::move(token)),
      std::move(listener), std::move(stop), std::move(seq_cell), std::move(environment));
}

std::string build_subscribe() { return R"({"action":"subscribe","topics":["messenger","user"]})"; }

std::string build_replay(std::int64_t seq) {
  return R"({"action":"replay","since_seq":)" + std::to_string(seq) + "}";
}

std::string live_url_with_token(std::string_view ws_url, std::string_view token) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url;
  url.reserve(ws_url.size() + 7 + token.size() * 3);
  url.append(ws_url).append("?token=");
  for (const char c : token) {
    const auto byte = static_cast<unsigned char>(c);
    if (unreserved(byte)) {
      url.push_back(c);
    } else {
      url.push_back('%');
      url.push_back(kHex[byte >> 4]);
      url.push_back(kHex[byte & 0x0F]);
    }
  }
  return url;
}

}  // namespace tavrin_core::net::ws
