#pragma once
// A small public-key scheme beside Olm: P-256 key pairs, an HKDF-SHA-256 key
// agreed between two of them, and AES-256-GCM payload encryption.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace tavrin_core::crypto {

struct FfiKeyPair {
  std::string private_key_b64;    // 32-byte scalar, standard base64 with padding
  std::string public_key_b64url;  // uncompressed SEC 1 point, URL-safe base64 without padding
};

struct FfiEncryptedPayload {
  std::string ciphertext;  // standard base64 with padding, each
  std::string nonce;
  std::string tag;
};

enum class FfiCryptoError {
  InvalidPrivateKey,
  InvalidPeerKey,
  InvalidPayload,
  EncryptFailed,
  DecryptFailed,
};

// The HKDF info label; every client that agrees keys with this one uses it.
inline constexpr std::string_view kKeyAgreementLabel = "tavrin-p256-aes/v1";
static_assert(kKeyAgreementLabel.size() == 18);

FfiKeyPair generate_key_pair();

Result<std::vector<std::uint8_t>, FfiCryptoError> derive_key(
    std::string_view private_key_b64, std::string_view peer_public_key_b64url);

Result<FfiEncryptedPayload, FfiCryptoError> encrypt(std::span<const std::uint8_t> plaintext,
                                                    std::span<const std::uint8_t> key);

Result<std::vector<std::uint8_t>, FfiCryptoError> decrypt(std::string_view ciphertext_b64,
                                                          std::string_view nonce_b64,
                                                          std::string_view tag_b64,
                                                          std::span<const std::uint8_t> key);

}  // namespace tavrin_core::crypto
