// The core's only translation unit with Boost.Beast and Asio.
//
// Every operation runs asynchronously on the connection's own io_context,
// driven from the calling thread. A read that outlasts its time-out stays
// pending and is picked up by the next read, so a time-out never tears a
// message apart.
#include "net/ws/transport.hpp"

#include <openssl/rand.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <cctype>
#include <cstdlib>
#include <optional>

namespace tavrin_core::net::ws {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using beast::error_code;
using PlainStream = websocket::stream<beast::tcp_stream>;
using TlsStream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

using Clock = std::chrono::steady_clock;

// How often waits while connecting look at the owner's stop flag.
constexpr std::chrono::milliseconds kStopPoll{50};
// How long a Close frame may take to reach the socket when the owner stops: a
// server that reads nothing must not hold the stop up.
constexpr std::chrono::milliseconds kCloseWriteLimit{200};

struct WsUrl {
  bool secure = false;
  std::string host;  // without brackets for IPv6
  std::string port;
  std::string target;  // path and query, at least "/"
  std::string host_header;
};

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](unsigned char c) { return std::isdigit(c) != 0; });
}

// ws://host[:port][/path][?query]; http and https are taken as ws and wss
// (redirect targets may be written that way). No user info, no fragment.
std::optional<WsUrl> parse_url(std::string_view url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  const std::string scheme = lower(url.substr(0, scheme_end));
  WsUrl parsed;
  if (scheme == "ws" || scheme == "http") {
    parsed.secure = false;
  } else if (scheme == "wss" || scheme == "https") {
    parsed.secure = true;
  } else {
    return std::nullopt;
  }
  std::string_view rest = url.substr(scheme_end + 3);
  const auto authority_end = std::min(rest.find_first_of("/?#"), rest.size());
  const std::string_view authority = rest.substr(0, authority_end);
  std::string_view target = rest.substr(authority_end);
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  if (const auto hash = target.find('#'); hash != std::string_view::npos)
    target = target.substr(0, hash);

  std::string_view host = authority;
  std::string_view port;
  if (authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(1, close - 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
    }
  } else if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) return std::nullopt;
  if (!port.empty() &&
      (!all_digits(port) || port.size() > 5 || std::stoi(std::string(port)) > 65535))
    return std::nullopt;

  parsed.host = std::string(host);
  parsed.port = port.empty() ? (parsed.secure ? "443" : "80") : std::string(port);
  parsed.target = target.empty() ? "/" : std::string(target);
  if (parsed.target.front() == '?') parsed.target.insert(0, "/");
  parsed.host_header = authority.front() == '[' ? "[" + parsed.host + "]" : parsed.host;
  if (!port.empty()) parsed.host_header += ":" + parsed.port;
  return parsed;
}

// Where a redirect points: an absolute URL or a path on the same server.
std::optional<WsUrl> redirect_target(const WsUrl& from, std::string_view location) {
  if (location.starts_with("/") && !location.starts_with("//")) {
    WsUrl next = from;
    next.target = std::string(location);
    return next;
  }
  return parse_url(location);
}

bool is_redirect(http::status status) {
  switch (status) {
    case http::status::moved_permanently:
    case http::status::found:
    case http::status::see_other:
    case http::status::temporary_redirect:
    case http::status::permanent_redirect: return true;
    default: return false;
  }
}

// The system's trusted roots, like the REST path: SSL_CERT_FILE / SSL_CERT_DIR
// when set, else OpenSSL's default locations. Verification is never off.
bool configure_trust(ssl::context& context) {
  error_code ec;
  const char* file = std::getenv("SSL_CERT_FILE");
  const char* dir = std::getenv("SSL_CERT_DIR");
  const bool has_file = file != nullptr && *file != '\0';
  const bool has_dir = dir != nullptr && *dir != '\0';
  if (has_file) context.load_verify_file(file, ec);
  if (has_dir && !ec) context.add_verify_path(dir, ec);
  if (!has_file && !has_dir) context.set_default_verify_paths(ec);
  context.set_verify_mode(ssl::verify_peer, ec);
  return !ec;
}

bool is_ip_literal(const std::string& host) {
  error_code ec;
  (void)asio::ip::make_address(host, ec);
  return !ec;
}

// A client Close frame: FIN + opcode 8, masked, no payload.
std::array<unsigned char, 6> close_frame() {
  std::array<unsigned char, 6> frame{0x88, 0x80, 0, 0, 0, 0};
  (void)RAND_bytes(frame.data() + 2, 4);  // the mask hides nothing here: there is no payload
  return frame;
}

// Runs the io_context from the calling thread until `done`, the deadline or a
// seen stop; true only for `done`. Whatever is still pending then is abandoned:
// it dies with the io_context without running, so its handlers may refer to
// the caller's locals as long as nothing runs the io_context again.
template <class Done>
bool run_until(asio::io_context& io, Clock::time_point deadline, const std::atomic<bool>* stop,
               Done done) {
  while (!done()) {
    if (stop != nullptr && stop->load(std::memory_order_acquire)) return false;
    const auto now = Clock::now();
    if (now >= deadline) return false;
    if (io.stopped()) io.restart();
    const auto until = stop != nullptr ? std::min(deadline, now + kStopPoll) : deadline;
    // No work left: nothing will complete.
    if (io.run_one_until(until) == 0 && io.stopped() && !done()) return false;
  }
  return true;
}

template <class Stream>
class BeastConnection final : public WsConnection {
 public:
  BeastConnection(std::unique_ptr<asio::io_context> io, std::unique_ptr<ssl::context> tls,
                  std::unique_ptr<Stream> ws, const std::atomic<bool>* stop)
      : io_(std::move(io)), tls_(std::move(tls)), ws_(std::move(ws)), stop_(stop) {
    // Called as a server Close arrives, before the WebSocket layer answers it
    // and waits for the server to end TCP, which a server may never do.
    ws_->control_callback([this](websocket::frame_type kind, beast::string_view) {
      if (kind == websocket::frame_type::close) close_received_ = true;
    });
  }

  ~BeastConnection() override {
    error_code ignored;
    beast::get_lowest_layer(*ws_).socket().close(ignored);
    // Pending handlers die with the io_context, after the stream they refer to.
    ws_.reset();
    io_.reset();
  }

  bool set_read_timeout(std::chrono::milliseconds timeout) override {
    read_timeout_ = timeout;
    return true;
  }

  ReadResult read() override {
    if (finished_) return {ReadKind::Failed, {}};
    if (!read_pending_) start_read();
    // Once the WebSocket layer has begun to close (a server Close, a protocol
    // error, a message over the limit), what it still does waits on the
    // server: the connection is over.
    // A stop ends the wait at once: quitting must not wait out a quiet line.
    const bool completed = run_until(*io_, Clock::now() + read_timeout_, stop_,
                                     [&] { return read_result_.has_value() || !ws_->is_open(); });
    if (close_received_) return finish(ReadKind::Close);
    if (!completed) return {ReadKind::TimedOut, {}};
    if (!read_result_ || *read_result_) return finish(ReadKind::Failed);
    read_pending_ = false;
    if (!ws_->got_text()) return {ReadKind::Ignored, {}};
    const auto data = buffer_.cdata();
    return {ReadKind::Text, std::string_view(static_cast<const char*>(data.data()), data.size())};
  }

  bool send_text(std::string_view text) override {
    if (finished_) return false;
    outgoing_.assign(text);
    send_result_.reset();
    ws_->text(true);
    ws_->async_write(asio::buffer(outgoing_),
                     [this](error_code ec, std::size_t) { send_result_ = ec; });
    if (!run_until(*io_, Clock::now() + read_timeout_, nullptr,
                   [&] { return send_result_.has_value(); })) {
      // The server has not taken a few bytes for a whole read time-out: it
      // reads nothing. The write stays pending until the socket is released.
      finished_ = true;
      return false;
    }
    return !*send_result_;
  }

  void close_without_status() override {
    if (finished_) return;
    finished_ = true;
    const auto deadline = Clock::now() + kCloseWriteLimit;
    if (read_pending_) {
      // The cancelled read leaves the WebSocket layer unusable, so the Close
      // frame goes straight to the layer beneath it.
      error_code ignored;
      beast::get_lowest_layer(*ws_).socket().cancel(ignored);
      if (!run_until(*io_, deadline, nullptr, [&] { return read_result_.has_value(); })) return;
      read_pending_ = false;
    }
    close_frame_ = close_frame();
    asio::async_write(ws_->next_layer(), asio::buffer(close_frame_),
                      [this](error_code ec, std::size_t) { close_result_ = ec; });
    (void)run_until(*io_, deadline, nullptr, [&] { return close_result_.has_value(); });
  }

 private:
  void start_read() {
    buffer_.clear();
    read_result_.reset();
    read_pending_ = true;
    ws_->async_read(buffer_, [this](error_code ec, std::size_t) { read_result_ = ec; });
  }

  ReadResult finish(ReadKind kind) {
    finished_ = true;
    return {kind, {}};
  }

  std::unique_ptr<asio::io_context> io_;
  std::unique_ptr<ssl::context> tls_;  // outlives the stream that uses it
  std::unique_ptr<Stream> ws_;
  beast::flat_buffer buffer_;
  bool read_pending_ = false;
  std::optional<error_code> read_result_;
  bool close_received_ = false;
  // The connection is over (closed, failed or stopped); nothing more is read or written.
  bool finished_ = false;
  std::string outgoing_;  // the text being written; it must outlive a write left pending
  std::optional<error_code> send_result_;
  std::array<unsigned char, 6> close_frame_{};
  std::optional<error_code> close_result_;
  std::chrono::milliseconds read_timeout_{1000};
  const std::atomic<bool>* stop_;  // the owner's stop flag, or none
};

enum class HandshakeOutcome { Done, Redirect, Failed };

struct Handshake {
  HandshakeOutcome outcome = HandshakeOutcome::Failed;
  std::string location;
};

// TCP connect for either stream type.
bool connect_tcp(asio::io_context& io, beast::tcp_stream& stream, const WsUrl& url,
                 Clock::time_point deadline, const std::atomic<bool>* stop) {
  tcp::resolver resolver(io);
  std::optional<error_code> resolved;
  tcp::resolver::results_type endpoints;
  resolver.async_resolve(url.host, url.port,
                         [&](error_code ec, tcp::resolver::results_type results) {
                           endpoints = std::move(results);
                           resolved = ec;
                         });
  if (!run_until(io, deadline, stop, [&] { return resolved.has_value(); }) || *resolved)
    return false;

  std::optional<error_code> connected;
  stream.async_connect(endpoints, [&](error_code ec, const tcp::endpoint&) { connected = ec; });
  if (!run_until(io, deadline, stop, [&] { return connected.has_value(); }) || *connected)
    return false;
  error_code ignored;
  stream.socket().set_option(tcp::no_delay(true), ignored);
  return true;
}

template <class Stream>
Handshake websocket_handshake(asio::io_context& io, Stream& ws, const WsUrl& url,
                              Clock::time_point deadline, const ConnectOptions& options) {
  websocket::stream_base::timeout timeouts{};
  timeouts.handshake_timeout = websocket::stream_base::none();  // the deadline bounds it
  // A peer that vanished without a word is noticed by the missing pong.
  timeouts.idle_timeout = options.idle_timeout;
  timeouts.keep_alive_pings = true;
  ws.set_option(timeouts);
  ws.read_message_max(options.message_limit);

  websocket::response_type response;
  std::optional<error_code> done;
  ws.async_handshake(response, url.host_header, url.target, [&](error_code ec) { done = ec; });
  if (!run_until(io, deadline, options.stop, [&] { return done.has_value(); })) return {};
  if (!*done) return {HandshakeOutcome::Done, {}};
  if (is_redirect(response.result())) {
    const auto location = response.find(http::field::location);
    if (location != response.end())
      return {HandshakeOutcome::Redirect, std::string(location->value())};
  }
  return {};
}

struct Attempt {
  std::unique_ptr<WsConnection> connection;
  std::string redirect;
};

// Every early return below abandons what is pending: the stream goes first,
// then the io_context with the handlers that still refer to it.
Attempt connect_plain(const WsUrl& url, Clock::time_point deadline, const ConnectOptions& options) {
  auto io = std::make_unique<asio::io_context>(1);
  auto ws = std::make_unique<PlainStream>(*io);
  if (!connect_tcp(*io, ws->next_layer(), url, deadline, options.stop)) return {};
  auto handshake = websocket_handshake(*io, *ws, url, deadline, options);
  if (handshake.outcome == HandshakeOutcome::Redirect)
    return {nullptr, std::move(handshake.location)};
  if (handshake.outcome != HandshakeOutcome::Done) return {};
  return {std::make_unique<BeastConnection<PlainStream>>(std::move(io), nullptr, std::move(ws),
                                                         options.stop),
          {}};
}

Attempt connect_tls(const WsUrl& url, Clock::time_point deadline, const ConnectOptions& options) {
  auto io = std::make_unique<asio::io_context>(1);
  auto tls = std::make_unique<ssl::context>(ssl::context::tls_client);
  if (!configure_trust(*tls)) return {};
  auto ws = std::make_unique<TlsStream>(*io, *tls);
  auto& ssl_stream = ws->next_layer();
  // SNI carries names only, never address literals.
  if (!is_ip_literal(url.host) &&
      // The SSL_set_tlsext_host_name macro hides an old-style cast; this is its expansion.
      SSL_ctrl(ssl_stream.native_handle(), SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
               const_cast<char*>(url.host.c_str())) != 1)
    return {};
  error_code ec;
  ssl_stream.set_verify_callback(ssl::host_name_verification(url.host), ec);
  if (ec) return {};
  if (!connect_tcp(*io, beast::get_lowest_layer(*ws), url, deadline, options.stop)) return {};

  std::optional<error_code> shaken;
  ssl_stream.async_handshake(ssl::stream_base::client, [&](error_code e) { shaken = e; });
  if (!run_until(*io, deadline, options.stop, [&] { return shaken.has_value(); }) || *shaken)
    return {};

  auto handshake = websocket_handshake(*io, *ws, url, deadline, options);
  if (handshake.outcome == HandshakeOutcome::Redirect)
    return {nullptr, std::move(handshake.location)};
  if (handshake.outcome != HandshakeOutcome::Done) return {};
  return {std::make_unique<BeastConnection<TlsStream>>(std::move(io), std::move(tls), std::move(ws),
                                                       options.stop),
          {}};
}

}  // namespace

std::unique_ptr<WsConnection> connect_websocket(const std::string& url,
                                                const ConnectOptions& options) {
  auto target = parse_url(url);
  for (int redirects = 0; target; ++redirects) {
    const auto deadline = Clock::now() + options.handshake_timeout;
    Attempt attempt = target->secure ? connect_tls(*target, deadline, options)
                                     : connect_plain(*target, deadline, options);
    if (attempt.connection) return std::move(attempt.connection);
    if (attempt.redirect.empty() || redirects >= options.max_redirects) return nullptr;
    auto next = redirect_target(*target, attempt.redirect);
    // The token in the URL never leaves TLS once it has been sent under it.
    if (next && target->secure && !next->secure) return nullptr;
    target = std::move(next);
  }
  return nullptr;
}

}  // namespace tavrin_core::net::ws
