#pragma once
// The symmetric building blocks of the end-to-end layer and the P-256 scheme,
// on OpenSSL 3 (hashes, MACs, ciphers) and libsodium (random, wiping, compare).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "crypto/secure_buffer.hpp"

namespace tavrin_core::crypto {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline constexpr std::size_t kSha256Size = 32;
inline constexpr std::size_t kAesKeySize = 32;
inline constexpr std::size_t kAesBlockSize = 16;
inline constexpr std::size_t kGcmNonceSize = 12;
inline constexpr std::size_t kGcmTagSize = 16;

// libsodium must be initialised once before its random source and X25519 are used;
// every entry point of the core's crypto calls this (cheap after the first time).
void ensure_sodium();

ByteView as_bytes(std::string_view text);

void random_fill(std::span<std::uint8_t> out);

// Equal length and equal content, in time independent of the content.
bool constant_time_equal(ByteView a, ByteView b);

std::array<std::uint8_t, kSha256Size> sha256(ByteView data);

SecretArray<kSha256Size> hmac_sha256(ByteView key, ByteView data);

// RFC 5869; an empty salt means a salt of 32 zero bytes. Never fails for
// out.size() <= 255 * 32.
void hkdf_sha256(ByteView salt, ByteView ikm, ByteView info, std::span<std::uint8_t> out);

// AES-256-CBC with PKCS#7 padding.
SecretBytes aes256_cbc_encrypt(ByteView key, ByteView iv, ByteView plaintext);
// Absent when the length is not a positive multiple of the block or the padding is wrong.
std::optional<SecretBytes> aes256_cbc_decrypt(ByteView key, ByteView iv, ByteView ciphertext);

// AES-256-GCM: ciphertext followed by the 16-byte tag; absent only if the cipher fails.
std::optional<Bytes> aes256_gcm_seal(ByteView key, ByteView nonce, ByteView aad,
                                     ByteView plaintext);
// Input is ciphertext followed by the tag; absent when it does not authenticate.
std::optional<SecretBytes> aes256_gcm_open(ByteView key, ByteView nonce, ByteView aad,
                                           ByteView sealed);

}  // namespace tavrin_core::crypto
