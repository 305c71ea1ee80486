#pragma once
// The sign-in client: reads the second-factor state that a refused sign-in
// carries in its 401 body, including a pending phone approval. Including this
// header gives the whole package (attempt id, texts, QR matrix).
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "attempt_id.hpp"
#include "qr.hpp"
#include "texte.hpp"

namespace tavrin_login_client {

// A phone approval the server started: the user picks `number` on the phone
// or types `code`; `qr` is the content of the QR symbol.
struct Approval {
  std::string id;            // 32 hexadecimal digits, either case
  std::string code;          // 8 ASCII digits
  std::string qr;            // possibly empty
  std::uint32_t number;      // 0..99
  std::uint32_t expires_in;  // seconds, 0..3600

  // The number as decimal text, at least two digits ("07").
  [[nodiscard]] std::string number_text() const;
  // "1234 5678" for an 8-character code, any other code unchanged.
  [[nodiscard]] std::string code_grouped() const;
  // The second-factor code that polls this approval: "APR" + trimmed id.
  [[nodiscard]] std::string poll_code() const;

  friend bool operator==(const Approval&, const Approval&) = default;
};

struct Required {
  bool approval_available;
  friend bool operator==(const Required&, const Required&) = default;
};
struct Invalid {
  friend bool operator==(const Invalid&, const Invalid&) = default;
};
struct SetupIncomplete {
  friend bool operator==(const SetupIncomplete&, const SetupIncomplete&) = default;
};
struct ApprovalRequired {
  Approval approval;
  friend bool operator==(const ApprovalRequired&, const ApprovalRequired&) = default;
};
struct ApprovalPending {
  friend bool operator==(const ApprovalPending&, const ApprovalPending&) = default;
};
struct ApprovalDenied {
  friend bool operator==(const ApprovalDenied&, const ApprovalDenied&) = default;
};
struct ApprovalExpired {
  friend bool operator==(const ApprovalExpired&, const ApprovalExpired&) = default;
};
struct SetupRequired {
  friend bool operator==(const SetupRequired&, const SetupRequired&) = default;
};
struct TotpNotAllowed {
  friend bool operator==(const TotpNotAllowed&, const TotpNotAllowed&) = default;
};
struct Throttled {
  friend bool operator==(const Throttled&, const Throttled&) = default;
};

// The order of the cases is part of the interface: the facade maps them by index.
using State =
    std::variant<Required, Invalid, SetupIncomplete, ApprovalRequired, ApprovalPending,
                 ApprovalDenied, ApprovalExpired, SetupRequired, TotpNotAllowed, Throttled>;

// The state described by an error body. With `top_level` false the state object
// is the body's "details" member; with true it is `value` itself. Absent when
// the body describes no (or a malformed) second-factor state. Never throws.
std::optional<State> parse_state(const nlohmann::json& value, bool top_level);

}  // namespace tavrin_login_client
