#pragma once
// The one request path to the server's JSON API: every request carries the
// Accept-Language header (and the bearer token when asked for and set), every
// failure becomes one ApiError case, and the server's raw error texts only
// reach the diagnostics log.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "net/api_error.hpp"
#include "net/http_agent.hpp"
#include "net/multipart.hpp"
#include "result.hpp"

namespace tavrin_core::net {
class LanguageCell;
}  // namespace tavrin_core::net

namespace tavrin_core::net::api_client {

using Json = nlohmann::json;

template <class T>
using ApiResult = Result<T, ApiError>;

struct QueryPair {
  std::string key;
  std::string value;
};
using Query = std::vector<QueryPair>;

inline constexpr std::string_view kMessengerModule = "messenger-external";

class ApiClient {
 public:
  // Trailing "/" of the base URL are removed; nothing else is changed.
  static ApiClient with_token(std::string_view base_url, std::optional<std::string> token,
                              AgentSettings settings = {});

  // Builds, sends and classifies one request; returns the envelope's data
  // (null when the envelope has none). Blocks for the whole exchange.
  // `max_body_bytes` replaces the agent's bound on the answer's size.
  ApiResult<Json> call_value(bool is_post, std::string_view action, std::string_view module,
                             const Query& query, const std::optional<Json>& body, bool use_auth,
                             std::optional<std::size_t> max_body_bytes = std::nullopt) const;

  // GET of a messenger action with the token, decoded into T.
  template <class T>
  ApiResult<T> get(std::string_view action, const Query& query,
                   std::optional<std::size_t> max_body_bytes = std::nullopt) const;

  // POST of a messenger action with the token, decoded into T.
  template <class T>
  ApiResult<T> post(std::string_view action, const Json& body) const;

  // POST of a messenger action whose answer carries nothing the client needs.
  ApiResult<Unit> post_unit(std::string_view action, const Json& body) const;

  // POST of a multipart body to a messenger action; the token goes along
  // whenever one is set. Returns the envelope's data like call_value.
  ApiResult<Json> call_multipart(std::string_view action, std::span<const MultipartField> fields,
                                 const MultipartFile& file) const;

  // GET of a messenger action with the token whose 2xx body goes to
  // `consume` as it arrives, never held whole: for answers of any size. An
  // error status or a failed exchange is mapped as for any answer; `consume`
  // returning false ends the exchange as Network.
  ApiResult<Unit> get_streamed(std::string_view action, const Query& query,
                               const std::function<bool(std::string_view)>& consume) const;

  // GET of an action answered with raw bytes and no envelope. A body longer
  // than `max_bytes` is Network, so a server cannot make the client hold more;
  // an error status is mapped like any other answer.
  ApiResult<std::vector<std::uint8_t>> call_raw(std::string_view action, std::string_view module,
                                                const Query& query, bool use_auth,
                                                std::size_t max_bytes) const;

  // GET of a plain path below the base URL, outside the entry script: no
  // envelope and never the token. The body text, or the error of its status.
  ApiResult<std::string> get_plain(std::string_view path) const;

  std::string language() const;
  const std::string& base_url() const { return base_url_; }
  const std::optional<std::string>& token() const { return token_; }
  void set_token(std::optional<std::string> token) { token_ = std::move(token); }
  // Ends every running request of this client and its copies at once and
  // refuses every later one.
  void stop_calls() const { agent_->stop_all(); }

  // "<base>/api.php?mod=<module>/<action>&area=frontend" plus the form-encoded
  // query pairs.
  std::string request_url(std::string_view action, std::string_view module,
                          const Query& query) const;

 private:
  ApiClient(std::string base_url, std::optional<std::string> token,
            std::shared_ptr<HttpAgent> agent, std::shared_ptr<LanguageCell> language);

  std::string base_url_;
  std::optional<std::string> token_;
  std::shared_ptr<HttpAgent> agent_;  // shared by copies: one pool of connections
  std::shared_ptr<LanguageCell> language_;
};

// The data of an accepted response, or Server/Decoding.
ApiResult<Json> parse_envelope_in(std::string_view body, std::string_view language);

// The error of an envelope that did not succeed, from its "error" text.
ApiError envelope_refusal_in(const std::optional<std::string>& text, std::string_view language);

// The error for an HTTP status of 400 or above.
ApiError status_error_in(std::uint16_t status, std::string_view body, std::string_view language);

// application/x-www-form-urlencoded as browsers write it (space as "+").
std::string form_encode(std::string_view text);

// Envelope data decoded into a record; a failure is Decoding with the decoder's text.
// Absent data arrives as null and fails as an invalid type.
template <class T>
ApiResult<T> decode(const Json& value) {
  auto decoded = json::decode_value<T>(value);
  if (!decoded) return fail(ApiError{Decoding{std::move(decoded).error().message}});
  return std::move(decoded).value();
}

// The same from data the caller gives up: its texts move into the record.
template <class T>
ApiResult<T> decode(Json&& value) {
  auto decoded = json::decode_value<T>(std::move(value));
  if (!decoded) return fail(ApiError{Decoding{std::move(decoded).error().message}});
  return std::move(decoded).value();
}

template <class T>
ApiResult<T> ApiClient::get(std::string_view action, const Query& query,
                            std::optional<std::size_t> max_body_bytes) const {
  auto data =
      call_value(false, action, kMessengerModule, query, std::nullopt, true, max_body_bytes);
  if (!data) return fail(std::move(data).error());
  return decode<T>(std::move(data).value());
}

template <class T>
ApiResult<T> ApiClient::post(std::string_view action, const Json& body) const {
  auto data = call_value(true, action, kMessengerModule, {}, body, true);
  if (!data) return fail(std::move(data).error());
  return decode<T>(std::move(data).value());
}

}  // namespace tavrin_core::net::api_client
