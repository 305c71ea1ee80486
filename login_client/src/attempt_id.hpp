#pragma once
// What the sign-in request carries for the second factor: the attempt id that
// ties every request of one sign-in together (each approval poll included) and
// the code member.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavrin_login_client {

class AttemptId {
 public:
  // 32 lower-case hexadecimal digits from the operating system's random source.
  // Throws std::runtime_error ("Zufallsquelle des Systems: ...") when that
  // source fails; the facade's boundary reports it as an internal error.
  static AttemptId create();
  // The text unchanged when it has 16 to 128 bytes of A-Z, a-z, 0-9, "-" and "_".
  static std::optional<AttemptId> from_string(std::string_view text);

  const std::string& text() const { return text_; }

  friend bool operator==(const AttemptId&, const AttemptId&) = default;

 private:
  explicit AttemptId(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

struct SecondFactor {
  struct None {
    friend bool operator==(const None&, const None&) = default;
  };
  // An authenticator or backup code as typed, or an approval's poll code.
  struct Code {
    std::string code;
    friend bool operator==(const Code&, const Code&) = default;
  };
  // The id of a phone approval; sent as its poll code.
  struct Approval {
    std::string id;
    friend bool operator==(const Approval&, const Approval&) = default;
  };
  std::variant<None, Code, Approval> factor;
};

// The second-factor code that polls a phone approval: "APR" and the approval
// id trimmed of white space.
std::string poll_code_for(std::string_view approval_id);

using LoginFields = std::vector<std::pair<std::string, std::string>>;

// ("approval_client", id) when an id is given, then ("totp_code", value) when
// the factor produces one: a code trimmed of white space (none when that leaves
// it empty), or "APR" and the trimmed approval id.
LoginFields login_fields(const std::optional<AttemptId>& attempt, const SecondFactor& second);

// Puts the fields into `body` as string members, replacing same-named ones;
// does nothing when `body` is not an object.
void add_login_fields(nlohmann::json& body, const std::optional<AttemptId>& attempt,
                      const SecondFactor& second);

}  // namespace tavrin_login_client
