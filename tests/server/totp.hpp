#pragma once
// Time-based one-time codes (RFC 6238 over HMAC-SHA1, 30-second steps), as an
// authenticator app makes them, and the base32 form in which such an app takes
// the secret.
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin_test {

inline constexpr std::int64_t kTotpStepSeconds = 30;

// The code of the step that holds `unix_seconds`, zero-padded to `digits`.
std::string totp_code(std::string_view secret, std::int64_t unix_seconds, int digits = 6);

// Whether `code` (six digits) is the code of the step of `unix_seconds` or of one step
// before or after it (clocks of phones drift).
bool totp_matches(std::string_view secret, std::int64_t unix_seconds, std::string_view code);

// RFC 4648 base32 without padding.
std::string base32(std::string_view bytes);

}  // namespace tavrin_test
