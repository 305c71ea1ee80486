// The stand-in server's listener, HTTP sessions (plain and TLS) and public
// interface. What to answer is decided by dispatch() and the live data
// classes, free of Beast; live sessions are in live_session.cpp.
#include "server/stand_in_server.hpp"

#include <boost/beast/websocket/rfc6455.hpp>
#include <iostream>
#include <stdexcept>

#include "server/activity_store.hpp"
#include "server/default_handlers.hpp"
#include "server/transport.hpp"

namespace tavrin_test {
namespace transport {
namespace {

using Impl = StandInServer::Impl;

// In bytes. A longer header ends in on_failure() and is answered with 413.
constexpr std::size_t kHeaderLimit = 64 * 1024;

// The token of the handshake URL, percent-decoded only: a '+' in a token
// arrives encoded, so it must not turn into a space here.
std::optional<std::string> live_token(std::string_view raw_query) {
  while (!raw_query.empty()) {
    // Without a further '&' the segment runs to the end, and the prefix to remove is clipped to
    // what is left. For "x=1&token=a%2Bb" the first round has amp = 3 and leaves "token=a%2Bb".
    // The second has amp = 11 and returns "a+b".
    const std::size_t amp = std::min(raw_query.find('&'), raw_query.size());
    const std::string_view segment = raw_query.substr(0, amp);
    raw_query.remove_prefix(std::min(amp + 1, raw_query.size()));
    if (segment.starts_with("token=")) return percent_decode(segment.substr(6), false);
    if (segment == "token") return std::string();
  }
  return std::nullopt;
}

HttpRequest to_plain_request(const http::request<http::string_body>& message, bool secure) {
  HttpRequest request;
  request.method = std::string(message.method_string());
  request.target = std::string(message.target());
  for (const auto& field : message) {
    request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  }
  request.body = message.body();
  request.secure = secure;
  // The path that on_request() compares is not filled in above, so the target has to be split
  // before the request is used.
  split_target(request);
  return request;
}

// One HTTP connection: a loop of read request, answer, until either side closes.
template <class Stream>
class HttpSession final : public std::enable_shared_from_this<HttpSession<Stream>> {
 public:
  template <class... Args>
  HttpSession(Impl& server, Args&&... args)
      : server_(server), stream_(std::forward<Args>(args)...), timer_(stream_.get_executor()) {}

  // Needs a session already owned by a shared_ptr, as shared_from_this() is called here. From then
  // on each pending operation holds `self`, and the session ends once no handler keeps it.
  void start() {
    if constexpr (kIsTls<Stream>) {
      // A client that connects but never finishes the TLS handshake is cut off after 30 seconds.
      beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(30));
      stream_.async_handshake(ssl::stream_base::server,
                              [self = this->shared_from_this()](beast::error_code ec) {
                                if (!ec) self->read_header();
                              });
    } else {
      // The accept handler does not run on the new socket's strand, so the first read is moved
      // there.
      net::dispatch(stream_.get_executor(),
                    [self = this->shared_from_this()] { self->read_header(); });
    }
  }

 private:
  void read_header() {
    // Lifts the handshake limit, so a kept-alive connection may stay idle between requests for as
    // long as it likes.
    beast::get_lowest_layer(stream_).expires_never();
    // A Beast parser takes a single message, so each request gets a new one with its limits set
    // again. buffer_ stays, as it may already hold the start of the next request.
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(server_.options.max_request_body);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                              self->on_header(ec);
                            });
  }

  // Clients hold large bodies back until told to continue; answering at once
  // saves them a one-second wait per upload chunk.
  void on_header(beast::error_code ec) {
    if (ec) return on_failure(ec);
    const auto expect = parser_->get()[http::field::expect];
    if (iequals(expect, "100-continue")) {
      // The write only refers to the message, so the handler holds it until the write is done.
      // Reading the body starts after that, which keeps the interim answer ahead of the final one.
      auto interim =
          std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
      http::async_write(
          stream_, *interim,
          [self = this->shared_from_this(), interim](beast::error_code wec, std::size_t) {
            if (wec) return;
            self->read_body();
          });
      return;
    }
    read_body();
  }

  // Goes on with the parser that has already taken the header, so this reads just the rest of the
  // message.
  void read_body() {
    http::async_read(stream_, buffer_, *parser_,
                     [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                       self->on_request(ec);
                     });
  }

  void on_failure(beast::error_code ec) {
    // bad_method serves only to name the HTTP error category. Socket and TLS errors lie outside
    // it, and the two listed HTTP errors mean the client has closed, so in these cases there is no
    // one to answer.
    if (ec.category() != http::make_error_code(http::error::bad_method).category() ||
        ec == http::error::end_of_stream || ec == http::error::partial_message) {
      return close_gracefully();
    }
    // Malformed HTTP gets an answer, then the connection ends.
    const bool too_large = ec == http::error::body_limit || ec == http::error::header_limit;
    HttpResponse response = envelope_error(too_large ? 413 : 400, "Bad request: " + ec.message());
    send(std::move(response), false);
  }

  void on_request(beast::error_code ec) {
    if (ec) return on_failure(ec);
    const HttpRequest request = to_plain_request(parser_->get(), kIsTls<Stream>);
    const bool keep_alive = parser_->get().keep_alive();
    // Each request takes its scripted fault before it shows in the log: a
    // test that waits for it there and then scripts the next case's faults
    // must not see this one take them.
    if (beast::websocket::is_upgrade(parser_->get()) && request.path == server_.options.live_path) {
      std::optional<User> user;
      // When no refusal comes back, `user` has been filled in, which is what allows the
      // dereference below.
      auto refusal = server_.refuse_handshake(request, user);
      server_.requests.record(request);
      if (refusal) return answer(std::move(*refusal), false);
      // The stream moves into the live session. This session starts nothing more on it and ends
      // with this handler.
      return start_live_session(std::move(stream_), server_, std::move(*user), parser_->release());
    }
    const auto scripted = take_override(server_.tables(), request);
    server_.requests.record(request);
    HttpResponse response = dispatch(server_.tables(), request, scripted);
    // A change the server could not keep is no success.
    if (auto failure = server_.after_request(request)) {
      std::cerr << *failure << std::endl;
      response = envelope_error(500, kChangeNotKeptError);
    }
    // The client sees the connection end without a byte of an answer.
    if (response.drop_connection) return close_now();
    answer(std::move(response), keep_alive);
  }

  void answer(HttpResponse response, bool keep_alive) {
    if (response.delay.count() > 0) {
      // The delay waits on a timer and not in a sleep, so the io thread stays free for other
      // connections. The response moves into the handler, which is mutable so that it can move it
      // on to send().
      timer_.expires_after(response.delay);
      timer_.async_wait([self = this->shared_from_this(), response = std::move(response),
                         keep_alive](beast::error_code wait_ec) mutable {
        if (!wait_ec) self->send(std::move(response), keep_alive);
      });
      return;
    }
    send(std::move(response), keep_alive);
  }

  void send(HttpResponse response, bool keep_alive) {
    auto message = std::make_shared<http::response<http::string_body>>();
    message->version(11);
    message->result(response.status);
    // insert() keeps repeated names, such as several Set-Cookie headers, as separate fields where
    // set() would leave just the last.
    for (auto& [name, value] : response.headers) message->insert(name, value);
    message->body() = std::move(response.body);
    message->keep_alive(keep_alive);
    // Derives Content-Length from the body, so the body must be in place by now.
    message->prepare_payload();
    http::async_write(
        stream_, *message,
        [self = this->shared_from_this(), message](beast::error_code ec, std::size_t) {
          if (ec) return;
          // Either the connection ends here or the next request is read, which closes the loop
          // begun in start().
          if (!message->keep_alive()) return self->close_gracefully();
          self->read_header();
        });
  }

  // With TLS the close notification is sent and the peer gets five seconds to reply, then the
  // socket is closed whatever the outcome. A plain connection only ends its sending side, so the
  // client can still read the answer; the socket itself closes when the session is destroyed.
  void close_gracefully() {
    beast::error_code ignored;
    if constexpr (kIsTls<Stream>) {
      beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(5));
      stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) {
        beast::error_code ignored_close;
        beast::get_lowest_layer(self->stream_).socket().close(ignored_close);
      });
    } else {
      stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    }
  }

  void close_now() {
    beast::error_code ignored;
    beast::get_lowest_layer(stream_).socket().close(ignored);
  }

  Impl& server_;
  Stream stream_;
  // Declared after stream_ because its initializer takes the executor from it, and members are
  // initialized in order of declaration.
  net::steady_timer timer_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
};

}  // namespace
}  // namespace transport

using namespace transport;

// The runtime is published only once the acceptor is listening. If binding throws, `runtime` stays
// empty and running() remains false.
void StandInServer::Impl::listen() {
  auto next = std::make_unique<Runtime>();
  const tcp::endpoint endpoint(net::ip::make_address(options.bind_address), port);
  next->acceptor.open(endpoint.protocol());
  // Lets a restart bind the same port while connections of the previous run are still in
  // TIME_WAIT.
  next->acceptor.set_option(net::socket_base::reuse_address(true));
  next->acceptor.bind(endpoint);
  next->acceptor.listen(net::socket_base::max_listen_connections);
  // Port 0 lets the system choose. Storing the chosen port makes a later restart listen on the
  // same one.
  port = next->acceptor.local_endpoint().port();
  {
    std::lock_guard lock(runtime_mutex);
    runtime = std::move(next);
  }
  accept(*runtime);
  // With options.threads at 0 there is still one thread.
  for (unsigned i = 0; i < std::max(1u, options.threads); ++i) {
    runtime->threads.emplace_back([io = &runtime->io] {
      // Keeps run() from returning while nothing is pending, so a normal return means the context
      // was stopped and the thread may end. After an exception the loop calls run() again.
      auto guard = net::make_work_guard(*io);
      for (;;) {
        try {
          io->run();
          return;
        } catch (const std::exception& failure) {
          // A throwing handler must not take the whole server down.
          std::cerr << "stand-in server: " << failure.what() << '\n';
        }
      }
    });
  }
}

// `current` outlives every handler: stop() stops the context before destroying it.
void StandInServer::Impl::accept(Runtime& current) {
  // Each socket gets its own strand, so the handlers of one connection never run at the same time,
  // however many threads serve the context.
  current.acceptor.async_accept(
      net::make_strand(current.io), [this, &current](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted) return;
        if (!ec) {
          beast::error_code ignored;
          // Small answers leave at once and are not held back to be joined with later data.
          socket.set_option(tcp::no_delay(true), ignored);
          if (tls) {
            std::make_shared<HttpSession<TlsStream>>(*this, std::move(socket), *tls)->start();
          } else {
            std::make_shared<HttpSession<PlainStream>>(*this, std::move(socket))->start();
          }
        }
        // Also reached after a failed accept, so a single error does not stop the server from
        // listening.
        accept(current);
      });
}

// Returns the answer that refuses the handshake, or nothing after setting `user`. A scripted fault
// is looked at first, in the order redirect, hang, status; one with none of these falls through to
// the token check.
std::optional<HttpResponse> StandInServer::Impl::refuse_handshake(const HttpRequest& request,
                                                                  std::optional<User>& user) {
  std::optional<LiveHandshakeFault> fault;
  {
    std::lock_guard lock(live_mutex);
    fault = take_counted(handshake_faults);
  }
  if (fault && !fault->redirect_location.empty()) {
    HttpResponse response;
    response.status = fault->redirect_status;
    response.headers.emplace_back("Location", fault->redirect_location);
    return response;
  }
  if (fault && fault->hang) {
    // Longer than any test runs; the session waits on its timer, reading nothing.
    HttpResponse never = envelope_error(503, "Handshake refused.");
    never.delay = std::chrono::hours(24);
    return never;
  }
  if (fault && fault->status != 0) return envelope_error(fault->status, "Handshake refused.");
  const auto token = live_token(request.raw_query);
  user = token ? state.user_by_token(*token) : std::nullopt;
  if (!user) return envelope_error(401, kInvalidTokenError);
  return std::nullopt;
}

std::uint64_t StandInServer::Impl::register_live(std::weak_ptr<LiveConnection> connection,
                                                 std::int64_t user_id) {
  std::uint64_t id = 0;
  {
    // The scope ends before update_live_counts(), which locks the same mutex.
    std::lock_guard lock(live_mutex);
    id = next_connection_id++;
    // Held weakly, so the table does not keep a session alive that has nothing pending.
    live_connections.emplace(id, std::move(connection));
    live_users.emplace(id, user_id);
  }
  update_live_counts();
  count_presence(user_id, +1, !stopping);
  return id;
}

void StandInServer::Impl::unregister_live(std::uint64_t id) {
  // Stays empty for an id that is not registered, so a repeated call does not count the user down
  // twice.
  std::optional<std::int64_t> user_id;
  {
    std::lock_guard lock(live_mutex);
    live_connections.erase(id);
    if (const auto found = live_users.find(id); found != live_users.end()) {
      user_id = found->second;
      live_users.erase(found);
    }
  }
  update_live_counts();
  // A server that stops has no one left to tell.
  if (user_id) count_presence(*user_id, -1, !stopping);
}

// Announces only the change between no connection and at least one. Going 0 to 1 sends online, 1
// to 2 and back to 1 sends nothing, and 1 to 0 sends offline. The event goes out after
// state.with() has returned.
void StandInServer::Impl::count_presence(std::int64_t user_id, int change, bool announce) {
  const bool flipped = state.with([&](StateData& data) {
    auto& connections = data.area<ActivityData>().live_connections;
    int& count = connections[user_id];
    const bool was_online = count > 0;
    // Never falls below zero, even when a -1 has no matching +1.
    count = std::max(0, count + change);
    const bool online = count > 0;
    // `count` refers into this entry, so it must not be read after the erase. The map thus keeps
    // only users who are online.
    if (!online) connections.erase(user_id);
    return was_online != online;
  });
  if (flipped && announce && options.announce_presence) {
    sink.emit_event(change > 0 ? "messenger-user-online" : "messenger-user-offline",
                    {{"user_id", user_id}}, "user");
  }
}

void StandInServer::Impl::update_live_counts() {
  std::size_t connected = 0;
  std::size_t subscribed = 0;
  // Declared before the lock, so released after it: the last owner of a
  // session may be this loop, and a session that goes unregisters itself
  // under the same lock.
  std::vector<std::shared_ptr<LiveConnection>> held;
  std::lock_guard lock(live_mutex);
  for (const auto& [id, weak] : live_connections) {
    if (auto connection = weak.lock()) {
      ++connected;
      if (connection->subscribed()) ++subscribed;
      held.push_back(std::move(connection));
    }
  }
  live_log.set_counts(connected, subscribed);
}

// Hands out owning pointers so that callers act on the connections with live_mutex released. A
// connection that ends during such a call can then unregister itself without a deadlock.
std::vector<std::shared_ptr<LiveConnection>> StandInServer::Impl::open_live_connections() {
  std::vector<std::shared_ptr<LiveConnection>> open;
  std::lock_guard lock(live_mutex);
  for (const auto& [id, weak] : live_connections) {
    if (auto connection = weak.lock()) open.push_back(std::move(connection));
  }
  return open;
}

// A scripted value wins over the event log. The lock is released before the log is asked.
std::int64_t StandInServer::Impl::current_greeting_seq() {
  {
    std::lock_guard lock(live_mutex);
    if (greeting_seq) return *greeting_seq;
  }
  return events.current_seq();
}

StandInServer::StandInServer(ServerOptions options)
    : impl_(std::make_unique<Impl>(std::move(options), *this)) {
  // Handlers and the TLS context are set up before start(), because requests can arrive as soon as
  // it listens and accept() picks the session type by `tls`.
  if (impl_->options.default_handlers) register_default_handlers(impl_->actions, impl_->paths);
  try {
    if (const auto& tls = impl_->options.tls) {
      auto& context = impl_->tls.emplace(ssl::context::tls_server);
      SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_2_VERSION);
      context.use_certificate_chain(net::buffer(tls->cert_chain_pem));
      context.use_private_key(net::buffer(tls->private_key_pem), ssl::context::pem);
    }
    impl_->port = impl_->options.port;
    if (impl_->options.listen_at_start) start();
  } catch (const std::exception& failure) {
    // The destructor does not run for an object whose constructor throws, so threads already
    // started have to be joined here.
    stop();
    throw std::runtime_error(std::string("stand-in server cannot start: ") + failure.what());
  }
}

void StandInServer::start() {
  if (running()) return;
  // Reset before listening, since a client may connect at once and its presence should be
  // announced.
  impl_->stopping = false;
  impl_->listen();
  // Comes after listen(), as the real port is not known earlier when the options ask for port 0.
  impl_->state.with([&](StateData& data) { data.live_url = live_url(); });
}

StandInServer::~StandInServer() { stop(); }

std::uint16_t StandInServer::port() const { return impl_->port; }

std::string StandInServer::base_url() const {
  return std::string(impl_->tls ? "https://" : "http://") + impl_->options.bind_address + ":" +
         std::to_string(impl_->port);
}

std::string StandInServer::live_url() const {
  return std::string(impl_->tls ? "wss://" : "ws://") + impl_->options.bind_address + ":" +
         std::to_string(impl_->port) + impl_->options.live_path;
}

// Module and action are put into the query without percent-encoding, so they must not need any.
std::string StandInServer::action_url(const std::string& module, const std::string& action) const {
  return base_url() + kEntryScriptPath + "?mod=" + module + "/" + action + "&area=frontend";
}

ServerState& StandInServer::state() { return impl_->state; }
ActionRegistry& StandInServer::actions() { return impl_->actions; }
PathRegistry& StandInServer::paths() { return impl_->paths; }
RequestLog& StandInServer::requests() { return impl_->requests; }
OverrideTable& StandInServer::overrides() { return impl_->overrides; }
EventLog& StandInServer::live_events() { return impl_->events; }
LiveLog& StandInServer::live_log() { return impl_->live_log; }

void StandInServer::script_action(const std::string& module, const std::string& action,
                                  Override entry) {
  impl_->overrides.add_for_action(module, action, std::move(entry));
}

void StandInServer::script_path(const std::string& path, Override entry) {
  impl_->overrides.add_for_path(path, std::move(entry));
}

std::int64_t StandInServer::emit_event(std::string type, nlohmann::json data, std::string topic) {
  return emit_batch({LiveEvent{std::move(type), std::move(data), std::move(topic), 0}});
}

// The log numbers the events, and all connections share that one read-only batch. The result is
// the number of the last event, or the current one for an empty batch, where back() would have
// nothing to return.
std::int64_t StandInServer::emit_batch(std::vector<LiveEvent> events) {
  auto numbered =
      std::make_shared<const std::vector<LiveEvent>>(impl_->events.append(std::move(events)));
  for (auto& connection : impl_->open_live_connections()) connection->push(numbered);
  return numbered->empty() ? impl_->events.current_seq() : numbered->back().seq;
}

void StandInServer::set_live_sequence(std::int64_t seq) { impl_->events.reset(seq); }

void StandInServer::set_greeting_seq(std::optional<std::int64_t> seq) {
  std::lock_guard lock(impl_->live_mutex);
  impl_->greeting_seq = seq;
}

void StandInServer::script_live_handshake(LiveHandshakeFault fault) {
  std::lock_guard lock(impl_->live_mutex);
  impl_->handshake_faults.push_back(std::move(fault));
}

void StandInServer::clear_live_handshake_faults() {
  std::lock_guard lock(impl_->live_mutex);
  impl_->handshake_faults.clear();
}

void StandInServer::send_raw_live_frame(std::string text) {
  for (auto& connection : impl_->open_live_connections()) connection->send_raw(text);
}

void StandInServer::close_live_connections(std::uint16_t code) {
  for (auto& connection : impl_->open_live_connections()) connection->close(code);
}

void StandInServer::drop_live_connections() {
  for (auto& connection : impl_->open_live_connections()) connection->drop();
}

void StandInServer::apply_live_fault(LiveFault fault) {
  for (auto& connection : impl_->open_live_connections()) connection->misbehave(fault);
}

// Taking the runtime out under the lock lets a second call find nothing and return. It must be
// called from outside the io threads, as a thread cannot join itself.
void StandInServer::stop() {
  std::unique_ptr<Impl::Runtime> current;
  {
    std::lock_guard lock(impl_->runtime_mutex);
    current = std::move(impl_->runtime);
  }
  if (!current) return;
  // Set before the sessions are destroyed, so that their unregistering announces no one as
  // offline.
  impl_->stopping = true;
  current->io.stop();
  for (auto& thread : current->threads) thread.join();
  // Destroying the context destroys every pending handler and with them the
  // sessions they keep alive, which closes their sockets.
  current.reset();
}

// Expects a stopped server, as start() returns at once while one is running.
void StandInServer::restart() { start(); }

bool StandInServer::running() const {
  std::lock_guard lock(impl_->runtime_mutex);
  return impl_->runtime != nullptr;
}

void StandInServer::after_each_change(ChangeHook hook) {
  std::lock_guard lock(impl_->change_hook_mutex);
  impl_->change_hook = std::move(hook);
}

std::optional<std::string> StandInServer::Impl::after_request(const HttpRequest& request) {
  // Only requests that may change something reach the hook.
  if (request.method == "GET" || request.method == "HEAD") return std::nullopt;
  ChangeHook hook;
  {
    std::lock_guard lock(change_hook_mutex);
    // The hook is copied and then called without the lock, so it may itself call
    // after_each_change(). A text it returns turns the answer into a 500 in on_request().
    hook = change_hook;
  }
  return hook ? hook() : std::nullopt;
}

}  // namespace tavrin_test
