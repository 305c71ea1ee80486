#pragma once
// The checksums an upload carries, for the whole file and for each chunk.
#include <cstdint>
#include <span>
#include <string>

namespace tavrin_core::uploads {

// SHA-256 as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::span<const std::uint8_t> bytes);

}  // namespace tavrin_core::uploads
