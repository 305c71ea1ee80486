// Live WebSocket sessions of the stand-in server (see transport.hpp).
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <set>

#include "server/transport.hpp"

namespace tavrin_test::transport {
namespace {

namespace websocket = beast::websocket;
using Impl = StandInServer::Impl;

constexpr std::size_t kLiveMessageLimit = 16u << 20;
// Ping frames written per flood write: 125-byte pings make the peer's pongs
// fill its send buffer quickly.
constexpr std::size_t kPingsPerFloodWrite = 512;

// A server frame (unmasked) with a short payload.
std::string raw_frame(unsigned char opcode, std::string_view payload) {
  std::string frame;
  frame.push_back(static_cast<char>(0x80 | opcode));
  frame.push_back(static_cast<char>(payload.size()));
  frame.append(payload);
  return frame;
}

std::string close_frame(std::uint16_t code) {
  const std::string payload{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  return raw_frame(0x8, payload);
}

std::string ping_flood_chunk() {
  const std::string ping = raw_frame(0x9, std::string(125, 'p'));
  std::string chunk;
  chunk.reserve(ping.size() * kPingsPerFloodWrite);
  for (std::size_t i = 0; i < kPingsPerFloodWrite; ++i) chunk += ping;
  return chunk;
}
// How long pushes wait after a subscribe for the client's replay frame.
constexpr std::chrono::milliseconds kReplayWait{250};

// One live WebSocket connection. All its members are touched only on its strand.
template <class Stream>
class LiveSession final : public LiveConnection,
                          public std::enable_shared_from_this<LiveSession<Stream>> {
 public:
  LiveSession(Stream&& stream, Impl& server, User user)
      : ws_(std::move(stream)),
        server_(server),
        user_(std::move(user)),
        hold_timer_(ws_.get_executor()),
        park_timer_(ws_.get_executor()) {}

  ~LiveSession() override {
    if (id_ != 0) server_.unregister_live(id_);
  }

  void start(http::request<http::string_body> request) {
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.read_message_max(kLiveMessageLimit);
    // Seen before Beast answers the Close, so a client that hangs up right
    // after its Close frame is recorded too.
    ws_.control_callback([this](websocket::frame_type kind, beast::string_view) {
      if (kind == websocket::frame_type::ping) server_.live_log.record_ping();
      if (kind != websocket::frame_type::close) return;
      const auto code = ws_.reason().code;
      server_.live_log.record_close(
          code == websocket::close_code::none
              ? std::nullopt
              : std::optional<std::uint16_t>(static_cast<std::uint16_t>(code)));
    });
    beast::get_lowest_layer(ws_).expires_never();
    ws_.async_accept(
        request, [self = this->shared_from_this()](beast::error_code ec) { self->on_accept(ec); });
  }

  void push(std::shared_ptr<const std::vector<LiveEvent>> events) override {
    net::post(ws_.get_executor(),
              [self = this->shared_from_this(), events] { self->deliver(*events); });
  }

  void send_raw(std::string text) override {
    net::post(ws_.get_executor(),
              [self = this->shared_from_this(), text = std::move(text)]() mutable {
                self->enqueue(std::move(text));
              });
  }

  void close(std::uint16_t code) override {
    net::post(ws_.get_executor(), [self = this->shared_from_this(), code] {
      if (self->closing_) return;
      self->closing_ = true;
      self->close_code_ = code;
      if (self->outbox_.empty()) self->send_close();
    });
  }

  void drop() override {
    net::post(ws_.get_executor(), [self = this->shared_from_this()] {
      auto& socket = beast::get_lowest_layer(self->ws_).socket();
      beast::error_code ignored;
      // Linger 0 makes close() send a reset instead of an orderly end.
      socket.set_option(net::socket_base::linger(true, 0), ignored);
      socket.close(ignored);
    });
  }

  void misbehave(LiveFault fault) override {
    net::post(ws_.get_executor(), [self = this->shared_from_this(), fault] {
      if (self->fault_) return;
      self->fault_ = fault;
      if (self->outbox_.empty()) self->start_fault();
    });
  }

  bool subscribed() const override { return subscribed_.load(); }

 private:
  void on_accept(beast::error_code ec) {
    if (ec) return;
    id_ = server_.register_live(this->weak_from_this(), user_.id);
    const std::int64_t seq = server_.current_greeting_seq();
    last_sent_seq_ = seq;
    enqueue(greeting_frame(seq));
    read();
  }

  void read() {
    ws_.async_read(buffer_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
      self->on_read(ec);
    });
  }

  void on_read(beast::error_code ec) {
    if (ec) {
      // closed, reset or broken: the session ends with its last handler
      hold_timer_.cancel();
      return;
    }
    if (ws_.got_text()) {
      ClientFrame frame = read_client_frame(beast::buffers_to_string(buffer_.data()));
      frame.connection_id = id_;
      frame.user_id = user_.id;
      handle(frame);
      server_.live_log.record(std::move(frame));
    }
    buffer_.consume(buffer_.size());
    read();
  }

  void handle(const ClientFrame& frame) {
    if (frame.action == "subscribe") {
      topics_.insert(frame.topics.begin(), frame.topics.end());
      subscribed_ = true;
      server_.update_live_counts();
      hold_pushes();
    } else if (frame.action == "replay" && frame.since_seq) {
      holding_ = false;
      hold_timer_.cancel();
      send_logged_after(*frame.since_seq);
    }
  }

  // A resuming client sends its replay right behind the subscribe. Pushing in
  // between would hand it events twice and out of order (once pushed, once
  // replayed), so pushes wait for the replay; a fresh client sends none and
  // gets what it missed when the wait is over.
  void hold_pushes() {
    holding_ = true;
    hold_timer_.expires_after(kReplayWait);
    hold_timer_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
      if (ec || !self->holding_) return;
      self->holding_ = false;
      self->send_logged_after(self->last_sent_seq_);
    });
  }

  void send_logged_after(std::int64_t seq) {
    const std::vector<LiveEvent> logged = server_.events.since(seq);
    std::vector<const LiveEvent*> missed;
    for (const auto& event : logged) {
      if (wants(event)) missed.push_back(&event);
    }
    if (missed.empty()) return;
    last_sent_seq_ = std::max(last_sent_seq_, missed.back()->seq);
    enqueue(batch_frame(missed));
  }

  bool wants(const LiveEvent& event) const {
    if (event.only_user && *event.only_user != user_.id) return false;
    return topics_.contains(event.topic);
  }

  // Events a replay already carried are not pushed a second time.
  void deliver(const std::vector<LiveEvent>& events) {
    if (!subscribed_ || holding_ || fault_) return;  // held events stay in the log
    std::vector<const LiveEvent*> fresh;
    for (const auto& event : events) {
      if (event.seq > last_sent_seq_ && wants(event)) fresh.push_back(&event);
    }
    if (fresh.empty()) return;
    last_sent_seq_ = fresh.back()->seq;
    enqueue(batch_frame(fresh));
  }

  // Raw frames go out only once Beast writes nothing more.
  void start_fault() {
    holding_ = false;
    hold_timer_.cancel();
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().cancel(ignored);  // the pending read ends
    // The session outlives its ended read on this timer, until the server stops.
    park_timer_.expires_at(net::steady_timer::time_point::max());
    park_timer_.async_wait([self = this->shared_from_this()](beast::error_code) {});
    switch (*fault_) {
      case LiveFault::CloseKeepingTcp: write_raw(close_frame(1000), false); break;
      case LiveFault::PingFlood: write_raw(ping_flood_chunk(), true); break;
      case LiveFault::Silence: break;
    }
  }

  void write_raw(std::string bytes, bool again) {
    raw_ = std::move(bytes);
    net::async_write(ws_.next_layer(), net::buffer(raw_),
                     [self = this->shared_from_this(), again](beast::error_code ec, std::size_t) {
                       if (ec || !again) return;
                       self->server_.live_log.record_flood(self->raw_.size());
                       self->write_raw(std::move(self->raw_), true);
                     });
  }

  // A Close goes out after the frames already queued, never beside a pending write.
  void send_close() {
    ws_.async_close(websocket::close_reason(close_code_),
                    [self = this->shared_from_this()](beast::error_code) {});
  }

  void enqueue(std::string text) {
    if (closing_ || fault_) return;
    outbox_.push_back(std::move(text));
    if (outbox_.size() == 1) write_next();
  }

  void write_next() {
    ws_.text(true);
    ws_.async_write(net::buffer(outbox_.front()),
                    [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                      if (ec) {
                        self->outbox_.clear();
                        return;
                      }
                      self->outbox_.pop_front();
                      if (!self->outbox_.empty()) return self->write_next();
                      if (self->fault_) return self->start_fault();
                      if (self->closing_) self->send_close();
                    });
  }

  websocket::stream<Stream> ws_;
  Impl& server_;
  User user_;
  std::uint64_t id_ = 0;
  beast::flat_buffer buffer_;
  std::deque<std::string> outbox_;
  std::set<std::string> topics_;
  std::atomic<bool> subscribed_{false};
  bool closing_ = false;
  std::uint16_t close_code_ = 1000;
  std::int64_t last_sent_seq_ = 0;
  net::steady_timer hold_timer_;
  bool holding_ = false;
  std::optional<LiveFault> fault_;
  net::steady_timer park_timer_;
  std::string raw_;  // the raw frames being written
};

}  // namespace

void start_live_session(PlainStream&& stream, StandInServer::Impl& server, User user,
                        http::request<http::string_body> request) {
  std::make_shared<LiveSession<PlainStream>>(std::move(stream), server, std::move(user))
      ->start(std::move(request));
}

void start_live_session(TlsStream&& stream, StandInServer::Impl& server, User user,
                        http::request<http::string_body> request) {
  std::make_shared<LiveSession<TlsStream>>(std::move(stream), server, std::move(user))
      ->start(std::move(request));
}

}  // namespace tavrin_test::transport
