#pragma once
// Internal to the stand-in server's transport files (stand_in_server.cpp,
// live_session.cpp): the Beast and Asio types, the server's private state and
// the hand-over of an upgraded connection to a live session. The transport is
// split in two files because one file holding HTTP and WebSocket sessions for
// plain and TLS streams needs gigabytes of compiler memory under the sanitizers.
#include <openssl/ssl.h>

#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

#include "server/dispatcher.hpp"
#include "server/stand_in_server.hpp"

namespace tavrin_test {
namespace transport {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

template <class Stream>
constexpr bool kIsTls = std::is_same_v<Stream, TlsStream>;

// What the server does to one open live connection; implemented per stream type.
class LiveConnection {
 public:
  virtual ~LiveConnection() = default;
  virtual void push(std::shared_ptr<const std::vector<LiveEvent>> events) = 0;
  virtual void send_raw(std::string text) = 0;
  virtual void close(std::uint16_t code) = 0;
  virtual void drop() = 0;
  virtual void misbehave(LiveFault fault) = 0;
  virtual bool subscribed() const = 0;
};

}  // namespace transport

struct StandInServer::Impl {
  struct Runtime {
    transport::net::io_context io{};
    transport::tcp::acceptor acceptor{transport::net::make_strand(io)};
    std::vector<std::thread> threads;
  };

  Impl(ServerOptions opts, EventSink& event_sink) : options(std::move(opts)), sink(event_sink) {}

  ServerOptions options;
  EventSink& sink;
  ServerState state;
  ActionRegistry actions;
  PathRegistry paths;
  RequestLog requests;
  OverrideTable overrides;
  EventLog events;
  LiveLog live_log;
  std::optional<transport::ssl::context> tls;
  std::uint16_t port = 0;

  mutable std::mutex runtime_mutex;
  std::unique_ptr<Runtime> runtime;
  // Set while stop() tears the connections down: nothing is announced then.
  std::atomic<bool> stopping = false;

  std::mutex live_mutex;
  std::map<std::uint64_t, std::weak_ptr<transport::LiveConnection>> live_connections;
  std::map<std::uint64_t, std::int64_t> live_users;  // connection id -> its user
  std::uint64_t next_connection_id = 1;
  std::deque<LiveHandshakeFault> handshake_faults;
  std::optional<std::int64_t> greeting_seq;

  std::mutex change_hook_mutex;
  StandInServer::ChangeHook change_hook;

  DispatchTables tables() { return {state, actions, paths, overrides, sink}; }
  // Runs the hook of after_each_change() for a request that may change data;
  // the hook's failure text.
  std::optional<std::string> after_request(const HttpRequest& request);

  void listen();
  void accept(Runtime& current);
  std::optional<HttpResponse> refuse_handshake(const HttpRequest& request,
                                               std::optional<User>& user);
  // A connection of `user_id` opened or ended: counted, and with
  // ServerOptions::announce_presence the user's first and last one announced.
  std::uint64_t register_live(std::weak_ptr<transport::LiveConnection> connection,
                              std::int64_t user_id);
  void unregister_live(std::uint64_t id);
  void count_presence(std::int64_t user_id, int change, bool announce);
  void update_live_counts();
  std::vector<std::shared_ptr<transport::LiveConnection>> open_live_connections();
  std::int64_t current_greeting_seq();
};

namespace transport {

// Takes over an upgraded connection whose handshake request passed the checks:
// accepts it, greets and serves frames until either side ends it.
void start_live_session(PlainStream&& stream, StandInServer::Impl& server, User user,
                        http::request<http::string_body> request);
void start_live_session(TlsStream&& stream, StandInServer::Impl& server, User user,
                        http::request<http::string_body> request);

}  // namespace transport
}  // namespace tavrin_test
