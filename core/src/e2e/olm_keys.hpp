#pragma once
// Curve25519 and Ed25519 key pairs of the Olm layer, on libsodium.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base64.hpp"
#include "crypto/secure_buffer.hpp"

namespace tavrin_core::e2e {

inline constexpr std::size_t kKeySize = 32;
using PublicKey = std::array<std::uint8_t, kKeySize>;
using SharedSecret = crypto::SecretArray<kKeySize>;

struct Curve25519KeyPair {
  PublicKey public_key{};
  crypto::SecretArray<kKeySize> private_key;

  static Curve25519KeyPair generate();
};

struct Ed25519KeyPair {
  PublicKey public_key{};
  crypto::SecretArray<64> secret_key;  // libsodium's form: seed followed by the public key

  static Ed25519KeyPair generate();
};

// X25519. Absent when the peer's key is of small order (the result would be
// all zeros and carry no secret).
std::optional<SharedSecret> x25519(const Curve25519KeyPair& own, const PublicKey& peer);

// A key usable for agreement: not one of the small-order points.
bool is_usable_public_key(const PublicKey& key);

// A peer's key text: standard base64 of 32 bytes, 43 characters without "=" or
// 44 ending in one "=". Absent for any other text.
// Key text bytes: with an "=" anywhere the text must be padded exactly; without
// one, unpadded.
std::optional<base64::Bytes> decode_key_text(std::string_view text);
std::optional<PublicKey> read_public_key(std::string_view text);

// 43 characters, standard alphabet, no padding.
std::string key_text(const PublicKey& key);

}  // namespace tavrin_core::e2e
