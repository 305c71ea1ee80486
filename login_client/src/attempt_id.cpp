/*
 * Creates and checks attempt ids and turns them, with the chosen second factor, into members of
 * the sign-in body. An id comes either from the system's random source through create or from
 * existing text through from_string, which refuses text of the wrong length or alphabet.
 * login_fields builds the name and value pairs, and add_login_fields writes them into a JSON
 * object.
 */
#include "attempt_id.hpp"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "utf8.hpp"

namespace tavrin_login_client {
namespace {

constexpr std::size_t kRandomBytes = 16;
constexpr std::size_t kMinLength = 16;
constexpr std::size_t kMaxLength = 128;

bool allowed_in_id(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

std::array<unsigned char, kRandomBytes> random_bytes() {
  std::array<unsigned char, kRandomBytes> bytes{};
  std::size_t filled = 0;
  // getrandom may deliver fewer bytes than asked for, so each round requests only the rest, placed
  // after what is already filled.
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      // A signal interrupted the call before it delivered anything; `filled` is unchanged and the
      // same request is repeated.
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("Zufallsquelle des Systems: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  return bytes;
}

std::string trimmed(std::string_view text) {
  return std::string(tavrin_core::utf8::trim_white_space(text));
}

}  // namespace

AttemptId AttemptId::create() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * kRandomBytes);
  for (const unsigned char byte : random_bytes()) {
    // High half first: byte 0xA7 becomes "a7". Two digits per byte give 32 characters, which
    // from_string would accept too.
    text += kHex[byte >> 4];
    text += kHex[byte & 0x0f];
  }
  return AttemptId(std::move(text));
}

std::optional<AttemptId> AttemptId::from_string(std::string_view text) {
  if (text.size() < kMinLength || text.size() > kMaxLength) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), allowed_in_id)) return std::nullopt;
  return AttemptId(std::string(text));
}

std::string poll_code_for(std::string_view approval_id) { return "APR" + trimmed(approval_id); }

LoginFields login_fields(const std::optional<AttemptId>& attempt, const SecondFactor& second) {
  LoginFields fields;
  if (attempt) fields.emplace_back("approval_client", attempt->text());
  if (const auto* code = std::get_if<SecondFactor::Code>(&second.factor)) {
    // Trimming comes before the empty test, so a code of nothing but white space adds no field.
    std::string value = trimmed(code->code);
    if (!value.empty()) fields.emplace_back("totp_code", std::move(value));
  } else if (const auto* approval = std::get_if<SecondFactor::Approval>(&second.factor)) {
    // There is no empty test here: an empty id still sends "APR".
    fields.emplace_back("totp_code", poll_code_for(approval->id));
  }
  return fields;
}

void add_login_fields(nlohmann::json& body, const std::optional<AttemptId>& attempt,
                      const SecondFactor& second) {
  // Without this check, operator[] would turn a null body into an object and throw for an array or
  // a plain value.
  if (!body.is_object()) return;
  for (auto& [name, value] : login_fields(attempt, second)) body[name] = std::move(value);
}

}  // namespace tavrin_login_client
