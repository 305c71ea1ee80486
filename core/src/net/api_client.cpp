/*
 * Turns a call into one HTTP exchange and the outcome into a value or an ApiError. The ApiClient
 * methods fill an HttpRequest and hand it to the agent; JSON calls then run through answer_text
 * and parse_envelope_in, plain and streamed ones through answer_text alone, and call_raw makes the
 * same checks itself to return bytes. The checks run in a fixed order: failed exchange, 401 from a
 * place the token never reached, status 400 or above, unreadable body. That order decides which
 * error the caller sees.
 */
#include "net/api_client.hpp"

#include <mutex>
#include <shared_mutex>

#include "catalogue/server_msg.hpp"
#include "diag.hpp"
#include "json/flex.hpp"
#include "json/limited.hpp"
#include "net/http_agent.hpp"
#include "utf8.hpp"

namespace tavrin_core::net {

// The request language, written only at construction and shared by all copies
// of a client and by the agent's header hook.
class LanguageCell {
 public:
  explicit LanguageCell(std::string text) : text_(std::move(text)) {}
  // Returns a copy made while the lock is held, so no caller keeps a reference to text_ beyond it.
  std::string read() const {
    const std::shared_lock lock(mutex_);
    return text_;
  }

 private:
  mutable std::shared_mutex mutex_;
  std::string text_;
};

}  // namespace tavrin_core::net

namespace tavrin_core::net::api_client {
namespace {

constexpr std::string_view kRejected = "Der Server hat die Anfrage abgelehnt.";
constexpr std::string_view kRefusedElsewhere =
    "Der Server hat die Anfrage an eine andere Adresse weitergeleitet, die sie abgelehnt hat.";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Texts of the HTTP client and the JSON reader may quote the server's bytes
// at any length; an error text stays short enough to show and log.
constexpr std::size_t kMaxErrorChars = 400;

std::string bounded(std::string_view text) { return utf8::shortened(text, kMaxErrorChars); }

ApiError network_error(std::string_view text) { return Network{bounded(text)}; }

// Parses one JSON value; the reader's own description on failure.
Result<Json, std::string> parse_json(std::string_view body) {
  // The reader would skip a byte-order mark; a body that starts with one is not JSON.
  if (body.starts_with(kBom)) return fail(std::string("byte-order mark before the JSON value"));
  // The reader takes a NUL for the end of the input and would accept what came before it.
  if (const auto nul = body.find('\0'); nul != std::string_view::npos) {
    // The offset counts from zero: for the two characters {} followed by a NUL the text names
    // offset 2.
    return fail("NUL byte at offset " + std::to_string(nul) + " of the JSON text");
  }
  // The live frames' depth limit: an answer nested millions deep would cost
  // seconds and hundreds of megabytes before anything could refuse it.
  auto value = json::parse_limited(body, {.max_depth = json::kServerJsonDepthLimit});
  if (!value) return fail(bounded(value.error()));
  return std::move(value).value();
}

// Gives nothing unless the value is an object with a string under "error"; {"error": 5} and an
// array both count as having no text.
std::optional<std::string> error_text_of(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto it = value.find("error");
  if (it == value.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The translation of the server's text, with the raw text kept in the log.
std::optional<std::string> localize_and_log(std::string_view context, std::string_view text,
                                            std::string_view language) {
  auto translation = catalogue::server_msg::localize_in(text, language);
  // Runs before the return so that texts without a translation are logged too; the flag tells the
  // two kinds apart.
  diag::merke(context, text, translation.has_value());
  // A catalogue text shows a number as the server sent it, at any length.
  if (translation) return bounded(*translation);
  return translation;
}

// A refusal by a place the token never reached (a redirect led there) says
// nothing about the token: the session must not end over it.
std::optional<ApiError> refused_elsewhere(const HttpResponse& response) {
  // Both conditions must hold. A 401 from a server that did get the token goes on to
  // status_error_in and becomes Unauthorized or TwoFactor.
  if (response.status != 401 || !response.authorization_withheld) return std::nullopt;
  return Server{std::string(kRefusedElsewhere)};
}

// The body of an answer below 400, or the error of the exchange or status.
ApiResult<std::string> answer_text(Result<HttpResponse, TransportError> outcome,
                                   std::string_view language) {
  if (!outcome) return fail(network_error(outcome.error().message));
  HttpResponse& response = outcome.value();
  if (auto elsewhere = refused_elsewhere(response)) return fail(std::move(*elsewhere));
  // The status outranks a failed body read: a 500 whose body broke off is still reported as
  // Server, and the partial text is not searched for an error message.
  if (response.status >= 400) {
    const std::string_view body = response.body_error ? std::string_view{} : response.body;
    return fail(status_error_in(static_cast<std::uint16_t>(response.status), body, language));
  }
  if (response.body_error) return fail(network_error(*response.body_error));
  return std::move(response.body);
}

ApiResult<Json> classify(Result<HttpResponse, TransportError> outcome, std::string_view language) {
  auto text = answer_text(std::move(outcome), language);
  if (!text) return fail(std::move(text).error());
  return parse_envelope_in(text.value(), language);
}

}  // namespace

std::string describe(const ApiError& error) {
  return std::visit(
      [](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        // Evens out the two message types: Server, Network and Decoding hold a plain string, the
        // other cases an optional one. A missing message becomes empty, so such a NotFound prints
        // as "NotFound: ".
        auto text = [](const auto& message) -> std::string {
          if constexpr (std::is_same_v<std::decay_t<decltype(message)>, std::string>)
            return message;
          else
            return message.value_or("");
        };
        const std::string message = text(e.message);
        if constexpr (std::is_same_v<E, Unauthorized>) return "Unauthorized: " + message;
        if constexpr (std::is_same_v<E, TwoFactor>) return "TwoFactor: " + message;
        if constexpr (std::is_same_v<E, Forbidden>) return "Forbidden: " + message;
        if constexpr (std::is_same_v<E, NotFound>) return "NotFound: " + message;
        if constexpr (std::is_same_v<E, RateLimited>) return "RateLimited: " + message;
        if constexpr (std::is_same_v<E, Server>) return "Server: " + message;
        if constexpr (std::is_same_v<E, Network>) return "Network: " + message;
        if constexpr (std::is_same_v<E, Decoding>) return "Decoding: " + message;
        // Reached by a case that has no line above: a new ApiError case would print its message
        // without a name until one is added.
        return message;
      },
      error);
}

// Works byte by byte, so a UTF-8 character becomes one escape per byte: "a b&ü" gives
// "a+b%26%C3%BC".
std::string form_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and their shift would index outside
    // kHex. As unsigned, 0xC3 splits into 12 and 3, written "C3".
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '*' || c == '-' || c == '.' || c == '_';
    if (plain) {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0f];
    }
  }
  return out;
}

ApiClient::ApiClient(std::string base_url, std::optional<std::string> token,
                     std::shared_ptr<HttpAgent> agent, std::shared_ptr<LanguageCell> language)
    : base_url_(std::move(base_url)),
      token_(std::move(token)),
      agent_(std::move(agent)),
      language_(std::move(language)) {}

// Trailing slashes go because request_url adds its own "/" after the base. The loop only shortens
// the view; the string is made at the end.
ApiClient ApiClient::with_token(std::string_view base_url, std::optional<std::string> token,
                                AgentSettings settings) {
  while (base_url.ends_with('/')) base_url.remove_suffix(1);
  auto language = std::make_shared<LanguageCell>("de");
  // The hook captures its own shared_ptr to the cell, so the language stays readable for as long
  // as the agent keeps the hook, even after the last client is gone.
  auto agent = std::make_shared<HttpAgent>([language] { return language->read(); }, settings);
  return ApiClient(std::string(base_url), std::move(token), std::move(agent), std::move(language));
}

std::string ApiClient::language() const { return language_->read(); }

// Module and action are appended as they are, so they must already be valid in a URL; only the
// query pairs are encoded. Pairs keep their order and duplicates. The pair q, "a b" adds "&q=a+b".
std::string ApiClient::request_url(std::string_view action, std::string_view module,
                                   const Query& query) const {
  std::string url = base_url_;
  url += "/api.php?mod=";
  url += module;
  url += '/';
  url += action;
  url += "&area=frontend";
  for (const auto& pair : query) {
    url += '&';
    url += form_encode(pair.key);
    url += '=';
    url += form_encode(pair.value);
  }
  return url;
}

ApiResult<Json> ApiClient::call_value(bool is_post, std::string_view action,
                                      std::string_view module, const Query& query,
                                      const std::optional<Json>& body, bool use_auth,
                                      std::optional<std::size_t> max_body_bytes) const {
  HttpRequest request;
  request.is_post = is_post;
  request.url = request_url(action, module, query);
  request.max_body_bytes = max_body_bytes;
  // With use_auth set but no token, the request still goes out, without authorization, and the
  // server's answer decides.
  if (use_auth && token_) request.authorization = "Bearer " + *token_;
  // Declared outside the block below so that the text is still alive when send runs.
  std::string body_text;
  // Tests the optional, not the JSON value: a null Json is sent as the text "null" with its
  // content type, while an empty optional sends no body.
  if (body) {
    // Objects keep their keys in ascending byte order; invalid UTF-8 in a text
    // is replaced rather than failing the request.
    body_text = body->dump(-1, ' ', false, Json::error_handler_t::replace);
    request.body = body_text;
    request.headers.push_back({"Content-Type", "application/json"});
  }
  return classify(agent_->send(request), language());
}

// The envelope must still be valid and report success; just its data is dropped.
ApiResult<Unit> ApiClient::post_unit(std::string_view action, const Json& body) const {
  auto data = call_value(true, action, kMessengerModule, {}, body, true);
  if (!data) return fail(std::move(data).error());
  return Unit{};
}

ApiResult<Json> ApiClient::call_multipart(std::string_view action,
                                          std::span<const MultipartField> fields,
                                          const MultipartFile& file) const {
  auto multipart = make_multipart_body(fields, file);
  // A body that cannot be built ends the call before a request exists; the added words tell this
  // apart from an exchange that failed on its way.
  if (!multipart) return fail(network_error(multipart.error() + "; nothing was sent"));
  // The bytes stay owned by multipart, which therefore has to outlive the send below.
  const MultipartBody& built = multipart.value();
  HttpRequest request;
  request.is_post = true;
  request.url = request_url(action, kMessengerModule, {});
  if (token_) request.authorization = "Bearer " + *token_;
  request.headers.push_back({"Content-Type", built.content_type});
  // Sent from where it was built: an upload's content is copied only once.
  request.body =
      std::string_view(reinterpret_cast<const char*>(built.body.data()), built.body.size());
  return classify(agent_->send(request), language());
}

ApiResult<Unit> ApiClient::get_streamed(
    std::string_view action, const Query& query,
    const std::function<bool(std::string_view)>& consume) const {
  HttpRequest request;
  request.url = request_url(action, kMessengerModule, query);
  if (token_) request.authorization = "Bearer " + *token_;
  request.stream_body = consume;
  // No envelope is parsed here: a readable answer below 400 counts as success, whatever its
  // content says.
  auto text = answer_text(agent_->send(request), language());
  if (!text) return fail(std::move(text).error());
  return Unit{};
}

ApiResult<std::vector<std::uint8_t>> ApiClient::call_raw(std::string_view action,
                                                         std::string_view module,
                                                         const Query& query, bool use_auth,
                                                         std::size_t max_bytes) const {
  HttpRequest request;
  request.url = request_url(action, module, query);
  if (use_auth && token_) request.authorization = "Bearer " + *token_;
  request.max_body_bytes = max_bytes;
  request.raw_body = true;
  auto outcome = agent_->send(request);
  if (!outcome) return fail(network_error(outcome.error().message));
  // From here on the checks follow the order in answer_text; a change to one belongs in the other
  // as well.
  const HttpResponse& response = outcome.value();
  if (auto elsewhere = refused_elsewhere(response)) return fail(std::move(*elsewhere));
  if (response.status >= 400) {
    // Raw bytes need not be UTF-8, so an error body is repaired before it is read as JSON.
    const std::string body =
        response.body_error ? std::string{} : utf8::to_valid_lossy(response.body);
    return fail(status_error_in(static_cast<std::uint16_t>(response.status), body, language()));
  }
  if (response.body_error) return fail(network_error(*response.body_error));
  // Converting char to uint8_t keeps the bit pattern, so byte 0xFF arrives as 255 even where char
  // is signed.
  return std::vector<std::uint8_t>(response.body.begin(), response.body.end());
}

// The path is joined to the base unchanged and needs its own leading "/", since with_token has
// stripped the base's.
ApiResult<std::string> ApiClient::get_plain(std::string_view path) const {
  HttpRequest request;
  request.url = base_url_ + std::string(path);
  return answer_text(agent_->send(request), language());
}

// Text that is not JSON is Decoding; valid JSON without a true "success", such as [1], is a
// refusal and becomes Server. {"success": true} yields null, and {"success": true, "data": 5}
// yields 5.
ApiResult<Json> parse_envelope_in(std::string_view body, std::string_view language) {
  auto parsed = parse_json(body);
  if (!parsed) return fail(ApiError{Decoding{std::move(parsed).error()}});
  Json& value = parsed.value();
  if (value.is_object()) {
    const auto success = value.find("success");
    if (success != value.end() && json::flex_bool(*success) == true) {
      const auto data = value.find("data");
      if (data == value.end()) return Json(nullptr);
      return std::move(*data);
    }
  }
  return fail(envelope_refusal_in(error_text_of(value), language));
}

// A missing text is passed on as an empty one, so a refusal without a reason still leaves a log
// entry.
ApiError envelope_refusal_in(const std::optional<std::string>& text, std::string_view language) {
  auto translation = localize_and_log("Envelope", text.value_or(""), language);
  return Server{translation.value_or(std::string(kRejected))};
}

ApiError status_error_in(std::uint16_t status, std::string_view body, std::string_view language) {
  // A body that is not JSON, such as an HTML error page, is no failure here: text and state stay
  // empty and the status alone picks the case.
  const auto value = parse_json(body);
  std::optional<std::string> text;
  std::optional<tavrin_login_client::State> state;
  if (value) {
    text = error_text_of(value.value());
    state = tavrin_login_client::parse_state(value.value(), false);
  }

  std::optional<std::string> translation;
  if (text) translation = localize_and_log("HTTP " + std::to_string(status), *text, language);

  switch (status) {
    case 401:
      // A login state in the body turns a 401 into TwoFactor, with or without a message; under
      // other statuses the state is ignored.
      if (state) return TwoFactor{std::move(translation), std::move(*state)};
      return Unauthorized{std::move(translation)};
    case 403: return Forbidden{std::move(translation)};
    case 404: return NotFound{std::move(translation)};
    case 429: return RateLimited{std::move(translation)};
    // Server needs a text, so an untranslated 500 reads "Server-Fehler (500)"; the cases above
    // pass on an empty message instead.
    default: return Server{translation.value_or("Server-Fehler (" + std::to_string(status) + ")")};
  }
}

}  // namespace tavrin_core::net::api_client
