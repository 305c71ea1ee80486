/*
 * Turns two identity keys into a short number that two people can compare. The keys are decoded,
 * put in byte order, joined and hashed with SHA-256, and the leading digest bytes are printed as
 * groups of digits. Sorting makes the result independent of which side calls.
 */
#include "e2e/safety_number.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "base64.hpp"
#include "crypto/primitives.hpp"
#include "e2e/olm_keys.hpp"

namespace tavrin_core::e2e {
namespace {

// Six groups of five bytes use the first 30 of the 32 digest bytes.
constexpr std::size_t kGroups = 6;
constexpr std::size_t kGroupBytes = 5;
constexpr std::uint64_t kGroupModulus = 100000;

}  // namespace

std::string safety_number_group(std::span<const std::uint8_t, kGroupBytes> bytes) {
  std::uint64_t value = 0;
  for (const std::uint8_t byte : bytes) value = (value << 8) | byte;
  char digits[8];
  // The remainder is at most 99999, so it fits the buffer, and zeros pad short values: bytes 00 00
  // 01 86 A5 are 100005 and print as "00005".
  std::snprintf(digits, sizeof digits, "%05u", static_cast<unsigned>(value % kGroupModulus));
  return digits;
}

Result<std::string, E2eError> safety_number(std::string_view my_identity_curve25519,
                                            std::string_view peer_identity_curve25519) {
  const auto mine = decode_key_text(my_identity_curve25519);
  if (!mine) return fail(E2eError::Case::InvalidBase64);
  const auto theirs = decode_key_text(peer_identity_curve25519);
  if (!theirs) return fail(E2eError::Case::InvalidBase64);
  // Checked only after both texts have decoded, so a bad encoding in either key is reported ahead
  // of a wrong length.
  if (mine->size() != kKeySize || theirs->size() != kKeySize)
    return fail(E2eError::Case::InvalidIdentityKey);

  const bool mine_first = *mine <= *theirs;
  const auto& first = mine_first ? *mine : *theirs;
  const auto& second = mine_first ? *theirs : *mine;
  std::array<std::uint8_t, 2 * kKeySize> both{};
  std::copy(first.begin(), first.end(), both.begin());
  std::copy(second.begin(), second.end(), both.begin() + kKeySize);
  const auto digest = crypto::sha256(both);

  std::string number;
  for (std::size_t group = 0; group < kGroups; ++group) {
    if (group != 0) number += ' ';
    number +=
        safety_number_group(std::span(digest).subspan(group * kGroupBytes).first<kGroupBytes>());
  }
  return number;
}

}  // namespace tavrin_core::e2e
