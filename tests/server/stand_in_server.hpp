#pragma once
// The stand-in server: a real HTTP/1.1 + WebSocket server on 127.0.0.1 that
// speaks the server API as the client expects it. Tests run it in-process:
//
//   tavrin_test::StandInServer server;                       // listening now
//   server.state().add_user({.username = "anna", .display_name = "Anna", .token = "t"});
//   ... point the client at server.base_url() / server.live_url() ...
//   server.requests().for_action("messenger-external", "me");  // what the client sent
//   server.script_action("messenger-external", "me", {.status = 500, .times = 1});
//   server.emit_event("messenger-typing", {{"conversation_id", 1}});
//
// Handlers: see action_registry.hpp (actions, plain paths) and server_state.hpp
// (shared data). Scripted answers: overrides.hpp. Live data: live_events.hpp.
//
// Threads: the server runs its own I/O threads; every method here may be called
// from any thread except stop()/restart(), which must not be called from a
// handler. Handlers run on the server's threads.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/action_registry.hpp"
#include "server/live_events.hpp"
#include "server/overrides.hpp"
#include "server/request_log.hpp"
#include "server/server_state.hpp"

namespace tavrin_test {

// The answer to a change the server could not save.
inline constexpr const char* kChangeNotKeptError = "The change could not be saved.";

struct TlsOptions {
  std::string cert_chain_pem;  // leaf first, then intermediates (see TestPki::server_chain_pem)
  std::string private_key_pem;
};

struct ServerOptions {
  std::string bind_address = "127.0.0.1";
  std::uint16_t port = 0;         // 0: an ephemeral port
  unsigned threads = 2;           // I/O threads; handlers run on them
  std::optional<TlsOptions> tls;  // set: https:// and wss:// only
  std::string live_path = "/ws";
  bool default_handlers = true;  // register_default_handlers() at construction
  std::size_t max_request_body = 64u << 20;
  // A user's first live connection pushes "messenger-user-online" and the end
  // of the last one "messenger-user-offline" (topic "user"), as the server does.
  bool announce_presence = false;
  // false: the server listens only once start() is called (after its state
  // is loaded, say); until then no request reaches it.
  bool listen_at_start = true;
};

// A scripted answer to the live endpoint's opening handshake.
struct LiveHandshakeFault {
  unsigned status = 0;              // non-zero: refuse with this HTTP status
  std::string redirect_location{};  // non-empty: answer redirect_status with this Location
  unsigned redirect_status = 302;
  bool hang = false;           // true: take the request and never answer it
  std::optional<int> times{};  // handshakes it applies to; unset: all
};

// Peers that misbehave on an open live connection.
enum class LiveFault {
  CloseKeepingTcp,  // a Close frame (1000), then nothing: no reading, TCP stays open
  Silence,          // reads nothing (so answers no ping) and writes nothing more
  PingFlood,        // pings as fast as the socket takes them, reading nothing
};

class StandInServer final : public EventSink {
 public:
  // Starts listening; throws std::runtime_error when it cannot bind or the TLS
  // material is unusable.
  explicit StandInServer(ServerOptions options = {});
  ~StandInServer() override;  // stops, closes every connection, joins the threads
  StandInServer(const StandInServer&) = delete;
  StandInServer& operator=(const StandInServer&) = delete;

  std::uint16_t port() const;
  // "http://127.0.0.1:<port>" (https with TLS); the client's base URL.
  std::string base_url() const;
  // "ws://127.0.0.1:<port>/ws" (wss with TLS), without the token.
  std::string live_url() const;
  // base_url() + "/api.php?mod=<module>/<action>&area=frontend".
  std::string action_url(const std::string& module, const std::string& action) const;

  ServerState& state();
  ActionRegistry& actions();
  PathRegistry& paths();
  RequestLog& requests();
  OverrideTable& overrides();

  void script_action(const std::string& module, const std::string& action, Override entry);
  void script_path(const std::string& path, Override entry);

  // Live events. Every event goes into the global log and, as one batch, to
  // every connection subscribed to its topic.
  std::int64_t emit_event(std::string type, nlohmann::json data,
                          std::string topic = "messenger") override;
  std::int64_t emit_batch(std::vector<LiveEvent> events) override;
  EventLog& live_events();
  LiveLog& live_log();  // frames clients sent; open and subscribed connection counts
  // Drops the event log; the next event gets seq + 1 and greetings carry seq.
  void set_live_sequence(std::int64_t seq);
  // Greets with this sequence instead of the current one (unset: the current).
  void set_greeting_seq(std::optional<std::int64_t> seq);

  // Live fault switches.
  void script_live_handshake(LiveHandshakeFault fault);
  void clear_live_handshake_faults();
  void send_raw_live_frame(std::string text);              // to every open live connection
  void close_live_connections(std::uint16_t code = 1000);  // a Close frame
  void drop_live_connections();  // the TCP connection reset without a Close frame
  // Every open live connection misbehaves so until the server stops; the
  // connection stays open (and counted) all the while.
  void apply_live_fault(LiveFault fault);

  // Runs `hook` after each request that may change data (any method but GET
  // and HEAD), before its answer goes out; e.g. to save the state. When the
  // hook returns a failure text, the request is answered with a 500 and
  // kChangeNotKeptError instead (the text goes to stderr).
  using ChangeHook = std::function<std::optional<std::string>()>;
  void after_each_change(ChangeHook hook);

  // Listens (a server made with listen_at_start false, or after stop()).
  void start();
  // Stops listening and drops every connection; the data, handlers, logs and
  // the port stay, so restart() listens again on the same port.
  void stop();
  void restart();
  bool running() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavrin_test
