#pragma once
// The HTTP client of the REST path, on libcurl. One agent per server session,
// shared by every copy of the session's ApiClient and safe to use from several
// threads at once: easy handles come from a pool, one thread at a time each,
// and every handle keeps its own kept-alive connections (libcurl does not
// support sharing connections between concurrent threads). Only the DNS and
// TLS session caches are shared, behind locks.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace tavrin_core::net {

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpRequest {
  bool is_post = false;
  std::string url;
  std::vector<HttpHeader> headers;
  // "Bearer ..." for the first request only: redirects never carry it.
  std::optional<std::string> authorization;
  // Sent as is; a POST without body sends none. Not owned: the caller keeps
  // the bytes alive until send() returns, so large bodies are never copied.
  std::optional<std::string_view> body;
  // This request's own bound for the body: smaller than the agent's (raw
  // downloads) or larger, up to the agent's ceiling (the secure inbox).
  std::optional<std::size_t> max_body_bytes;
  bool raw_body = false;  // keep the body's bytes as received, no UTF-8 repair
  // Set: the body of a 2xx answer goes here piece by piece as it arrives,
  // neither held nor bounded (the reader bounds what it keeps); returning
  // false stops the exchange. Other answers' bodies are held as usual.
  std::function<bool(std::string_view)> stream_body;
};

struct HttpResponse {
  long status = 0;
  std::string body;  // valid UTF-8 (invalid bytes became U+FFFD) unless raw_body
  std::optional<std::string> body_error;  // set when the body failed to read
  // The request carried an Authorization that this answer never saw: a
  // redirect led elsewhere, and the header stayed behind.
  bool authorization_withheld = false;
};

// Why no response arrived (resolve, connect, TLS, time-out, redirects, URL).
struct TransportError {
  // One short cause, fit to follow the user's "Netzwerkfehler: ".
  std::string message;
  // The HTTP client's own account (address, time spent), for diagnosis only.
  std::string detail;
};

struct AgentSettings {
  // Not for a streamed answer, which may take as long as it keeps arriving
  // at a useful pace: `silence` without a byte ends it, and so does falling
  // behind `streamed_grace` plus a second for every `streamed_pace` bytes.
  std::chrono::milliseconds whole_request{60'000};
  std::chrono::milliseconds connect{30'000};
  std::chrono::seconds silence{30};
  std::chrono::seconds streamed_grace{30};
  std::size_t streamed_pace = 16u * 1024u;
  int max_redirects = 5;
  std::size_t max_body_bytes = 10u * 1024u * 1024u;
  // The most a request may ask for in place of max_body_bytes.
  std::size_t max_request_body_bytes = 64u * 1024u * 1024u;
};

class HttpAgent {
 public:
  // `language` is asked for the Accept-Language value of every request sent,
  // redirected ones included.
  explicit HttpAgent(std::function<std::string()> language, AgentSettings settings = {});
  ~HttpAgent();
  HttpAgent(const HttpAgent&) = delete;
  HttpAgent& operator=(const HttpAgent&) = delete;

  // Blocks until the exchange ends; follows redirects itself so that the
  // Authorization header never reaches a redirect target and https never
  // turns into http. Each request goes out at most once: a kept-alive
  // connection that closes without an answer fails the request, since the
  // server may have acted on it.
  Result<HttpResponse, TransportError> send(const HttpRequest& request) const;

  // The session that owns the agent is over: every exchange running now ends
  // within about a second, and every later one fails before it is sent.
  void stop_all() const { stopped_.store(true); }
  bool stopped() const { return stopped_.load(); }

 private:
  struct Pool;
  std::function<std::string()> language_;
  AgentSettings settings_;
  std::unique_ptr<Pool> pool_;
  mutable std::atomic<bool> stopped_{false};
};

}  // namespace tavrin_core::net
