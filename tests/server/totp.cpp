/*
 * Makes and checks one-time codes by turning a Unix time into a step number, taking the HMAC-SHA1
 * of that number under the secret and cutting the result down to decimal digits. Making and
 * matching share code_of_step, so they cannot disagree on the format. No state is kept between
 * calls, which means an accepted code is not remembered. The base32 encoder is independent of the
 * rest.
 */
#include "server/totp.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <stdexcept>

namespace tavrin_test {
namespace {

std::uint32_t hotp_value(std::string_view secret, std::uint64_t counter) {
  // The counter is hashed as eight big-endian bytes, so the loop fills from the end: 1 becomes
  // seven zero bytes and then 0x01.
  std::array<unsigned char, 8> message{};
  for (int i = 7; i >= 0; --i) {
    message[static_cast<std::size_t>(i)] = static_cast<unsigned char>(counter & 0xffU);
    counter >>= 8;
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
  unsigned int length = 0;
  if (HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()), message.data(),
           message.size(), mac.data(), &length) == nullptr ||
      length < 20) {
    throw std::runtime_error("HMAC-SHA1 failed");
  }
  // Dynamic truncation (RFC 4226, 5.3).
  const unsigned offset = mac[length - 1] & 0x0fU;
  // The offset is at most 15, so the last byte read is index 18 of the 20 checked for above.
  // Masking the first byte keeps the result within 31 bits.
  return (static_cast<std::uint32_t>(mac[offset] & 0x7fU) << 24) |
         (static_cast<std::uint32_t>(mac[offset + 1]) << 16) |
         (static_cast<std::uint32_t>(mac[offset + 2]) << 8) |
         static_cast<std::uint32_t>(mac[offset + 3]);
}

// Second 59 is in step 1 and second 60 in step 2; times before 1970 count as step 0.
std::int64_t step_of(std::int64_t unix_seconds) {
  return unix_seconds < 0 ? 0 : unix_seconds / kTotpStepSeconds;
}

// `digits` must be 1 to 9, since 10^9 is the largest power of ten that fits in 32 bits. A
// remainder of 5924 with six digits becomes "005924".
std::string code_of_step(std::string_view secret, std::int64_t step, int digits) {
  std::uint32_t modulus = 1;
  for (int i = 0; i < digits; ++i) modulus *= 10;
  std::string code = std::to_string(hotp_value(secret, static_cast<std::uint64_t>(step)) % modulus);
  code.insert(0, static_cast<std::size_t>(digits) - code.size(), '0');
  return code;
}

}  // namespace

std::string totp_code(std::string_view secret, std::int64_t unix_seconds, int digits) {
  return code_of_step(secret, step_of(unix_seconds), digits);
}

bool totp_matches(std::string_view secret, std::int64_t unix_seconds, std::string_view code) {
  constexpr int kDigits = 6;
  if (code.size() != kDigits) return false;
  const std::int64_t step = step_of(unix_seconds);
  for (std::int64_t near = step - 1; near <= step + 1; ++near) {
    // At step 0 the loop starts at -1, which would turn into a huge unsigned counter, so it is
    // skipped.
    if (near >= 0 && code_of_step(secret, near, kDigits) == code) return true;
  }
  return false;
}

std::string base32(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const char c : bytes) {
    buffer = (buffer << 8) | static_cast<unsigned char>(c);
    bits += 8;
    // At most 4 bits are left over from the previous byte, so the older bits shifted out of the
    // buffer are ones already written.
    while (bits >= 5) {
      out += kAlphabet[(buffer >> (bits - 5)) & 0x1fU];
      bits -= 5;
    }
  }
  // Left-over bits are filled with zeros on the right: "f" gives 01100 (M), then 110 becomes 11000
  // (Y).
  if (bits > 0) out += kAlphabet[(buffer << (5 - bits)) & 0x1fU];
  return out;
}

}  // namespace tavrin_test
