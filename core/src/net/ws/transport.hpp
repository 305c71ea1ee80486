#pragma once
// The WebSocket client the live connection runs on: connect (ws or wss, the
// server verified against the system's trusted roots, a few redirects on the
// opening handshake, never from wss down to ws), read whole messages with a
// read time-out, send text, close without a status code. Everything
// network-specific stays behind this interface, in one translation unit.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tavrin_core::net::ws {

enum class ReadKind {
  Text,      // a text message; its text is in ReadResult::text
  Close,     // the server sent a Close message
  Ignored,   // a binary message (control frames never reach the caller)
  TimedOut,  // nothing arrived within the read time-out; the connection is intact
  Failed,    // reset, protocol error, closed, silent peer: the connection is unusable
};

struct ReadResult {
  ReadKind kind = ReadKind::Failed;
  std::string_view text;  // valid until the next call on the connection
};

// No call blocks for longer than the read time-out plus a short bound, whatever
// the server does.
class WsConnection {
 public:
  virtual ~WsConnection() = default;  // releases the socket
  // Returns false when the time-out cannot be set.
  virtual bool set_read_timeout(std::chrono::milliseconds timeout) = 0;
  virtual ReadResult read() = 0;
  // Returns false when the text could not be written within the read time-out;
  // the connection then counts as broken and the next read fails.
  virtual bool send_text(std::string_view text) = 0;
  // Writes a Close frame without payload, as far as the socket takes it at
  // once, and does not wait for the answer.
  virtual void close_without_status() = 0;
};

inline constexpr int kMaxHandshakeRedirects = 3;
// Connecting and the opening handshake, per redirect hop.
inline constexpr std::chrono::milliseconds kHandshakeTimeout{30000};
// A connection that has brought nothing for half of this gets a ping; when the
// other half passes without an answer either, the peer is gone.
inline constexpr std::chrono::milliseconds kIdleTimeout{30000};
// Larger messages fail the read (the WebSocket client closes with 1009).
inline constexpr std::size_t kMessageLimit = 8u << 20;

struct ConnectOptions {
  int max_redirects = kMaxHandshakeRedirects;
  std::chrono::milliseconds handshake_timeout = kHandshakeTimeout;
  std::chrono::milliseconds idle_timeout = kIdleTimeout;
  std::size_t message_limit = kMessageLimit;
  // Looked at while connecting and while a read waits; once it reads true
  // the attempt is given up and a waiting read returns as timed out. It must
  // outlive the connection.
  const std::atomic<bool>* stop = nullptr;
};

// Connects and completes the opening handshake; none on any failure (unusable
// URL or scheme, name resolution, TCP, TLS, refused handshake, too many
// redirects, a redirect from wss to ws, time-out, stop).
std::unique_ptr<WsConnection> connect_websocket(const std::string& url,
                                                const ConnectOptions& options = {});

}  // namespace tavrin_core::net::ws
