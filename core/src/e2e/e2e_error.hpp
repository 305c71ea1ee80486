#pragma once
// The error of the Olm operations and the safety number.
#include <cstdint>
#include <string>

namespace tavrin_core::e2e {

class E2eError {
 public:
  enum class Case : std::uint8_t {
    InvalidPickleKey,
    UnpickleFailed,
    InvalidBase64,
    InvalidIdentityKey,
    InvalidOtk,
    InvalidMessage,
    DecryptFailed,
  };

  E2eError(Case kind) : kind_(kind) {}  // NOLINT(google-explicit-constructor)
  // The reason is the Olm layer's own description; it never holds secrets.
  static E2eError decrypt_failed(std::string reason) {
    E2eError error(Case::DecryptFailed);
    error.reason_ = std::move(reason);
    return error;
  }

  Case kind() const { return kind_; }
  const std::string& reason() const { return reason_; }
  std::string display_text() const;

  friend bool operator==(const E2eError&, const E2eError&) = default;

 private:
  Case kind_;
  std::string reason_;
};

}  // namespace tavrin_core::e2e
