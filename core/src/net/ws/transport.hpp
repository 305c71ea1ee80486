#pragma once
// The WebSocket client the live connection runs on: connect (ws or wss, the
// server verified against the system's trusted roots, a few redirects on the
// opening handshake), read whole messages with a read time-out, send text,
// close without a status code. Everything network-specific stays behind this
// interface, in one translation unit.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace tavrin_core::net::ws {

enum class ReadKind {
  Text,      // a text message; its text is in ReadResult::text
  Close,     // the server sent a Close message
  Ignored,   // a binary message (control frames never reach the caller)
  TimedOut,  // nothing arrived within the read time-out; the connection is intact
  Failed,    // reset, protocol error, closed: the connection is unusable
};

struct ReadResult {
  ReadKind kind = ReadKind::Failed;
  std::string_view text;  // valid until the next call on the connection
};

class WsConnection {
 public:
  virtual ~WsConnection() = default;  // releases the socket
  // Returns false when the time-out cannot be set.
  virtual bool set_read_timeout(std::chrono::milliseconds timeout) = 0;
  virtual ReadResult read() = 0;
  // Returns false when the text could not be written.
  virtual bool send_text(std::string_view text) = 0;
  // Writes a Close frame without payload and does not wait for the answer.
  virtual void close_without_status() = 0;
};

inline constexpr int kMaxHandshakeRedirects = 3;

// Connects and completes the opening handshake; none on any failure (unusable
// URL or scheme, name resolution, TCP, TLS, refused handshake, too many
// redirects).
std::unique_ptr<WsConnection> connect_websocket(const std::string& url,
                                                int max_redirects = kMaxHandshakeRedirects);

}  // namespace tavrin_core::net::ws
