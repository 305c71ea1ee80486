#pragma once
// P-256 with the checks OpenSSL leaves to its caller: only the uncompressed
// (04) and compressed (02/03) SEC 1 encodings, never the point at infinity,
// and the private scalar range 1..n-1 before any use.
#include <array>
#include <cstdint>
#include <optional>

#include "crypto/primitives.hpp"
#include "crypto/secure_buffer.hpp"

namespace tavrin_core::crypto::p256 {

inline constexpr std::size_t kScalarSize = 32;
inline constexpr std::size_t kUncompressedPointSize = 65;
inline constexpr std::size_t kCompressedPointSize = 33;

using Scalar = SecretArray<kScalarSize>;
using UncompressedPoint = std::array<std::uint8_t, kUncompressedPointSize>;

// A private scalar from its big-endian bytes: 24 to 32 bytes (shorter values
// take leading zeros), value from 1 to n-1.
std::optional<Scalar> read_scalar(ByteView bytes);

// A point from its SEC 1 encoding, returned uncompressed; absent for any other
// encoding (hybrid 06/07, infinity 00), a point off the curve or coordinates >= p.
std::optional<UncompressedPoint> read_point(ByteView bytes);

// A uniformly random scalar from the operating system's random source.
Scalar random_scalar();

UncompressedPoint public_point(const Scalar& scalar);

// The X coordinate of scalar * point; absent only if the library fails.
std::optional<SecretArray<32>> ecdh(const Scalar& scalar, const UncompressedPoint& point);

}  // namespace tavrin_core::crypto::p256
