/*
 * Turns the JSON body of a refused sign-in into one State. parse_state picks the object to read,
 * state_named maps its state name to a case, and read_approval checks the data of a phone
 * approval. The small helpers pass null or an empty optional along for missing or mistyped
 * members, so malformed input ends as an absent state instead of an exception. The Approval
 * methods format a finished approval for display and polling.
 */
#include "lib.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace tavrin_login_client {
namespace {

using json = nlohmann::json;

constexpr std::uint64_t max_expires_in = 3600;
constexpr std::uint64_t default_expires_in = 120;
// Exclusive bound: 99 is the largest number accepted.
constexpr std::uint64_t number_limit = 100;

// A member of an object; null for a missing member or a value that is not an object.
const json* member(const json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  auto found = value.find(key);
  // The pointer leads into the caller's document and is valid only while that document lives and
  // is not changed.
  return found == value.end() ? nullptr : &*found;
}

const std::string* string_member(const json& value, std::string_view key) {
  const json* found = member(value, key);
  return found != nullptr && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

bool is_true(const json* value) {
  return value != nullptr && value->is_boolean() && value->get<bool>();
}

// A JSON integer without fraction or sign; strings and floats such as 4.0 do not count.
std::optional<std::uint64_t> non_negative_integer(const json* value) {
  if (value == nullptr) return std::nullopt;
  // The library's parser stores non-negative integers as unsigned, including those beyond the
  // signed range. The signed branch below catches values such as json(5) built from an int in
  // code.
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value->get<std::int64_t>());
  }
  return std::nullopt;
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_of_length(std::string_view text, std::size_t length, bool (*accept)(char)) {
  // The length is in bytes; both predicates used here accept only ASCII, so for accepted text it
  // is also the number of characters.
  return text.size() == length && std::all_of(text.begin(), text.end(), accept);
}

// Needs a valid id, number and code, and returns nothing if one is missing or malformed. `qr` and
// `expires_in` are optional: a missing or mistyped `qr` becomes empty, an unusable `expires_in`
// becomes 120, 7200 is cut to 3600 and 0 stays 0.
std::optional<Approval> read_approval(const json* object) {
  if (object == nullptr) return std::nullopt;
  const std::string* id = string_member(*object, "id");
  if (id == nullptr) return std::nullopt;
  const auto number = non_negative_integer(member(*object, "number"));
  if (!number) return std::nullopt;
  const std::string* code = string_member(*object, "code");
  if (code == nullptr) return std::nullopt;
  const std::string* qr = string_member(*object, "qr");
  const auto expires_in = non_negative_integer(member(*object, "expires_in"));

  if (!all_of_length(*id, 32, is_hex_digit)) return std::nullopt;
  if (!all_of_length(*code, 8, is_digit)) return std::nullopt;
  // Checked on the 64-bit value before the narrowing below; otherwise 4294967303 would pass as 7.
  if (*number >= number_limit) return std::nullopt;

  return Approval{
      .id = *id,
      .code = *code,
      .qr = qr != nullptr ? *qr : std::string(),
      .number = static_cast<std::uint32_t>(*number),
      .expires_in = static_cast<std::uint32_t>(expires_in ? std::min(*expires_in, max_expires_in)
                                                          : default_expires_in),
  };
}

// The wire values of the cases that carry nothing.
const std::array<std::pair<std::string_view, State>, 8> plain_states{{
    {"invalid", Invalid{}},
    {"setup_incomplete", SetupIncomplete{}},
    {"approval_pending", ApprovalPending{}},
    {"approval_denied", ApprovalDenied{}},
    {"approval_expired", ApprovalExpired{}},
    {"setup_required", SetupRequired{}},
    {"totp_not_allowed", TotpNotAllowed{}},
    {"throttled", Throttled{}},
}};

std::optional<State> state_named(std::string_view name, const json& object) {
  if (name == "required") {
    return Required{.approval_available = is_true(member(object, "approval_available"))};
  }
  if (name == "approval_required") {
    if (auto approval = read_approval(member(object, "approval"))) {
      return ApprovalRequired{std::move(*approval)};
    }
    // An approval that cannot be read makes the whole state absent, since ApprovalRequired has to
    // carry one.
    return std::nullopt;
  }
  for (const auto& [wire, state] : plain_states) {
    if (wire == name) return state;
  }
  return std::nullopt;
}

std::size_t count_code_points(std::string_view text) {
  // UTF-8 continuation bytes do not start a character.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    // The top two bits of a continuation byte are 10, so "ä" (0xC3 0xA4) counts once.
    return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
  }));
}

// Byte offset of the code point with the given index.
std::size_t offset_of_code_point(std::string_view text, std::size_t index) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0U) != 0x80U) {
      if (seen == index) return i;
      ++seen;
    }
  }
  // Reached when the text has no code point with that index; the result is then the end of the
  // text.
  return text.size();
}

}  // namespace

std::string Approval::number_text() const {
  std::string text = std::to_string(number);
  // 7 becomes "07"; 42 stays as it is.
  if (text.size() < 2) text.insert(0, 2 - text.size(), '0');
  return text;
}

std::string Approval::code_grouped() const {
  // `code` is a public member, so it need not have passed read_approval's digit check. Counting
  // and splitting by code points keeps a multi-byte character from being cut in half.
  if (count_code_points(code) != 8) return code;
  const std::size_t middle = offset_of_code_point(code, 4);
  return code.substr(0, middle) + ' ' + code.substr(middle);
}

// Uses the same function as login_fields, so both produce the same code for one id.
std::string Approval::poll_code() const { return poll_code_for(id); }

std::optional<State> parse_state(const json& value, bool top_level) {
  const json* object = top_level ? &value : member(value, "details");
  if (object == nullptr || !object->is_object()) return std::nullopt;

  // A string here decides alone: an unknown name gives no state even if `requires_2fa` is true. A
  // `totp_state` of another type is ignored and the flag below is consulted.
  if (const std::string* name = string_member(*object, "totp_state")) {
    return state_named(*name, *object);
  }
  if (is_true(member(*object, "requires_2fa"))) return Required{.approval_available = false};
  return std::nullopt;
}

}  // namespace tavrin_login_client
