/*
 * Hashes a byte span with SHA-256 and spells each digest byte as two hex digits, high nibble
 * first, so 0xA5 becomes "a5".
 */
#include "uploads/checksum.hpp"

#include <string_view>

#include "crypto/primitives.hpp"

namespace tavrin_core::uploads {

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  static constexpr std::string_view kHex = "0123456789abcdef";
  const auto digest = crypto::sha256(bytes);
  std::string text;
  text.reserve(2 * digest.size());
  for (const std::uint8_t byte : digest) {
    text += kHex[byte >> 4U];
    text += kHex[byte & 0x0FU];
  }
  return text;
}

}  // namespace tavrin_core::uploads
