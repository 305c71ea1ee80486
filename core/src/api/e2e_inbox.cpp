#include "api/e2e_inbox.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "json/flex.hpp"
#include "json/stream_reader.hpp"
#include "log.hpp"
#include "utf8.hpp"

namespace tavrin_core::api {
namespace {

using responses::E2eInboxMessage;

// Keys, the error text and the members beside the ciphertext: longer ones
// are no answer of this action and are not held.
constexpr std::size_t kKeyLimit = 256;
constexpr std::size_t kMemberLimit = 4096;
constexpr std::size_t kErrorLimit = 64 * 1024;
// The ciphertext's place when a message comes as an array of its fields.
constexpr std::size_t kCiphertextIndex = 5;
// A message as an array has no more elements than its record has fields.
constexpr std::size_t kMessageWidth =
    std::tuple_size_v<decltype(json::Record<E2eInboxMessage>::fields)>;

// What each open container is to the envelope {success, data: {messages: [...]}, error}.
enum class Role { Root, Data, Messages, Message, Other };

struct Frame {
  Role role;
  bool is_object;
  std::string key;        // the member being read, in an object
  std::size_t index = 0;  // the element being read, in an array
};

class InboxReader final : public json::StreamHandler {
 public:
  explicit InboxReader(const InboxSelection& selection)
      : selection_(selection),
        ciphertext_limit_(std::min(selection.max_ciphertext_bytes, selection.pass_bytes)) {}

  InboxPass pass;
  // The share was taken: the reader stopped on purpose, inside the messages.
  bool share_taken = false;
  std::optional<ApiError> failure;  // found in the text, before its end
  std::optional<Json> success;
  std::optional<std::string> error_text;
  bool not_an_envelope = false;
  bool has_data = false;

  bool begin_object() override { return open(true); }
  bool begin_array() override { return open(false); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  std::size_t string_limit(bool is_key) override {
    string_limit_ = is_key ? kKeyLimit : value_limit();
    return string_limit_;
  }

  bool key(std::string_view text, bool whole) override {
    frames_.back().key = whole ? std::string(text) : std::string();
    return true;
  }

  bool string(std::string_view text, bool whole) override {
    // Made valid, an invalid byte takes three: the limit holds for what is kept.
    std::optional<std::string> kept;
    if (whole) kept = utf8::to_valid_lossy_within(text, string_limit_);
    if (!frames_.empty()) {
      const Frame& f = frames_.back();
      if (f.role == Role::Root && f.key == "error" && kept) error_text = *kept;
      if (f.role == Role::Message && is_ciphertext(f) && !kept)
        given_up_ = "its ciphertext is longer than any a partner sends";
    }
    // A member longer than any real one is kept empty, so that the message
    // can still be dropped by its id.
    return value(Json(kept ? std::move(*kept) : std::string()));
  }

  bool scalar(std::string_view text) override {
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return refuse("unreadable number");
    return value(std::move(parsed));
  }

 private:
  static bool is_ciphertext(const Frame& f) {
    return f.is_object ? f.key == "ciphertext" : f.index == kCiphertextIndex;
  }

  // Only what the message's record reads is held: a message costs no more
  // than its fields, however many members it has.
  static bool is_field(const Frame& f) {
    if (!f.is_object) return f.index < kMessageWidth;
    return json::detail::key_table<E2eInboxMessage>.find(f.key) != json::detail::kNoField;
  }

  std::size_t value_limit() const {
    if (frames_.empty()) return 0;
    const Frame& f = frames_.back();
    switch (f.role) {
      case Role::Root:
        if (f.key == "error") return kErrorLimit;
        return f.key == "success" ? kKeyLimit : 0;
      case Role::Message:
        if (!is_field(f)) return 0;
        return is_ciphertext(f) ? ciphertext_limit_ : kMemberLimit;
      default: return 0;
    }
  }

  bool refuse(std::string why) {
    failure = ApiError{net::api_client::Decoding{std::move(why)}};
    return false;
  }

  // A value ends in the innermost container.
  bool value(Json v) {
    if (frames_.empty()) {
      not_an_envelope = true;
      return true;
    }
    Frame& f = frames_.back();
    switch (f.role) {
      case Role::Root:
        if (f.key == "success") success = std::move(v);
        if (f.key == "data") return refuse("the data is no object");
        break;
      case Role::Data:
        if (f.key == "messages") return refuse("the messages are no list");
        break;
      case Role::Messages: return refuse("a message is no record");
      case Role::Message: hold(f, std::move(v)); break;
      case Role::Other: break;
    }
    ++f.index;
    return true;
  }

  void hold(const Frame& f, Json v) {
    if (!is_field(f)) {
      if (!f.is_object) given_up_ = "it has more elements than a message has";
    } else if (f.is_object) {
      message_[f.key] = std::move(v);
    } else {
      message_.push_back(std::move(v));
    }
  }

  bool open(bool is_object) {
    Role role = Role::Other;
    if (frames_.empty()) {
      not_an_envelope = !is_object;
      if (not_an_envelope) return false;
      role = Role::Root;
    } else {
      const Frame& parent = frames_.back();
      if (parent.role == Role::Root && parent.key == "data") {
        has_data = true;
        if (!is_object) return refuse("the data is no object");
        role = Role::Data;
      } else if (parent.role == Role::Data && parent.key == "messages") {
        if (is_object) return refuse("the messages are no list");
        role = Role::Messages;
      } else if (parent.role == Role::Messages) {
        role = Role::Message;
        message_ = is_object ? Json::object() : Json::array();
        given_up_ = nullptr;
      } else if (parent.role == Role::Message) {
        // Nested values are never a member's type: a stand-in keeps the place.
        if (!value(Json::array())) return false;
        --frames_.back().index;
      }
    }
    frames_.push_back({role, is_object, {}, 0});
    return true;
  }

  bool close() {
    const Role role = frames_.back().role;
    frames_.pop_back();
    if (role == Role::Message && !take_message()) return false;
    if (!frames_.empty()) ++frames_.back().index;
    return true;
  }

  bool take_message() {
    ++pass.waiting;
    auto decoded = json::decode_value<E2eInboxMessage>(std::move(message_));
    message_ = Json();
    if (!decoded) return refuse(std::move(decoded).error().message);
    auto& message = decoded.value();
    if (message.sender_user_id != selection_.sender_user_id) return true;
    const std::size_t size = given_up_ ? 0 : message.ciphertext.size();
    // The messages past the share wait for the next pass, in their order;
    // nothing after the first of them is read.
    if (pass.messages.size() >= selection_.max_messages ||
        kept_bytes_ + size > selection_.pass_bytes) {
      share_taken = true;
      pass.sender_has_more = true;
      return false;
    }
    if (given_up_) {
      log::get("tavrin_core::api")->warn("inbox message {} given up: {}", message.id, given_up_);
      message.ciphertext.clear();
      pass.too_long.push_back(message.id);
    }
    kept_bytes_ += size;
    pass.messages.push_back(std::move(message));
    return true;
  }

  const InboxSelection& selection_;
  const std::size_t ciphertext_limit_;
  std::vector<Frame> frames_;
  std::size_t string_limit_ = 0;
  Json message_;
  // Why the message under way is kept by its id alone, if it is.
  const char* given_up_ = nullptr;
  std::size_t kept_bytes_ = 0;
};

}  // namespace

ApiResult<InboxPass> e2e_messages_from(const ApiClient& client, const InboxSelection& selection) {
  using net::api_client::Decoding;
  InboxReader inbox(selection);
  json::StreamReader reader(inbox);
  auto exchange = client.get_streamed("e2e_messages", {},
                                      [&](std::string_view bytes) { return reader.feed(bytes); });
  // What the text showed comes first: a stopped reader also fails the exchange.
  if (inbox.failure) return fail(std::move(*inbox.failure));
  // Stopped inside a list of well-formed messages: the answer is a success
  // whose end was not waited for ("success" may come after "data").
  if (inbox.share_taken) return std::move(inbox.pass);
  if (inbox.not_an_envelope)
    return fail(net::api_client::envelope_refusal_in({}, client.language()));
  if (!reader.error().empty()) return fail(ApiError{Decoding{reader.error()}});
  if (!exchange) return fail(std::move(exchange).error());
  if (!reader.finish()) return fail(ApiError{Decoding{reader.error()}});
  if (inbox.not_an_envelope)
    return fail(net::api_client::envelope_refusal_in({}, client.language()));
  if (!inbox.success || json::flex_bool(*inbox.success) != true)
    return fail(net::api_client::envelope_refusal_in(inbox.error_text, client.language()));
  if (!inbox.has_data) return fail(ApiError{Decoding{"the answer has no data"}});
  return std::move(inbox.pass);
}

}  // namespace tavrin_core::api
