/*
 * Offers P-256 key agreement and AES-GCM encryption to callers that hold key pairs and payloads as
 * base64 text. One side's private key and the other side's public key go through derive_key to a
 * 32-byte key, which encrypt and decrypt then take as raw bytes. Ciphertext, nonce and tag travel
 * as three separate strings, and decrypt needs all three. Every entry point calls ensure_sodium
 * before any other work, and no state is kept between calls.
 */
#include "crypto/crypto.hpp"

#include <sodium.h>

#include "base64.hpp"
#include "crypto/p256.hpp"
#include "crypto/primitives.hpp"

namespace tavrin_core::crypto {
namespace {

using base64::Form;

// Decoded key material is wiped once it has served.
struct WipedBytes {
  std::vector<std::uint8_t> bytes;
  // Runs on early returns too. sodium_memzero is used because a compiler may drop a plain memset
  // on memory that is about to be freed.
  ~WipedBytes() {
    if (!bytes.empty()) sodium_memzero(bytes.data(), bytes.size());
  }
};

}  // namespace

FfiKeyPair generate_key_pair() {
  ensure_sodium();
  const p256::Scalar scalar = p256::random_scalar();
  const p256::UncompressedPoint point = p256::public_point(scalar);
  // The two halves use different base64 forms, and derive_key expects exactly these: padded
  // standard for the private key, unpadded URL form for the public one.
  return {base64::encode(scalar.span(), Form::StandardPadded),
          base64::encode(point, Form::UrlUnpadded)};
}

Result<std::vector<std::uint8_t>, FfiCryptoError> derive_key(
    std::string_view private_key_b64, std::string_view peer_public_key_b64url) {
  ensure_sodium();
  auto decoded = base64::decode(private_key_b64, Form::StandardPadded);
  if (!decoded) return fail(FfiCryptoError::InvalidPrivateKey);
  // Moved, not copied, so the decoded key stays in the one buffer that is wiped.
  const WipedBytes private_bytes{std::move(*decoded)};
  const std::optional<p256::Scalar> scalar = p256::read_scalar(private_bytes.bytes);
  if (!scalar) return fail(FfiCryptoError::InvalidPrivateKey);

  const auto peer_bytes = base64::decode(peer_public_key_b64url, Form::UrlUnpadded);
  // Text that is not base64 gives InvalidPayload; bytes that decode but are no usable point give
  // InvalidPeerKey.
  if (!peer_bytes) return fail(FfiCryptoError::InvalidPayload);
  const auto peer = p256::read_point(*peer_bytes);
  if (!peer) return fail(FfiCryptoError::InvalidPeerKey);

  const auto shared = p256::ecdh(*scalar, *peer);
  if (!shared) return fail(FfiCryptoError::InvalidPeerKey);
  std::vector<std::uint8_t> key(32);
  // Both sides compute the same shared secret, but get the same key only if they also use the same
  // label. Changing the label cuts off everything encrypted under the old keys.
  hkdf_sha256({}, shared->span(), as_bytes(kKeyAgreementLabel), key);
  return key;
}

Result<FfiEncryptedPayload, FfiCryptoError> encrypt(std::span<const std::uint8_t> plaintext,
                                                    std::span<const std::uint8_t> key) {
  ensure_sodium();
  if (key.size() != kAesKeySize) return fail(FfiCryptoError::InvalidPrivateKey);
  std::array<std::uint8_t, kGcmNonceSize> nonce{};
  // Each call needs a fresh nonce: using one twice with the same key breaks GCM's secrecy and its
  // protection against forgery.
  random_fill(nonce);
  auto sealed = aes256_gcm_seal(key, nonce, {}, plaintext);
  if (!sealed) return fail(FfiCryptoError::EncryptFailed);
  const ByteView all(*sealed);
  // The sealed bytes are the ciphertext followed by the tag. GCM adds no padding, so the first
  // part is as long as the plaintext, and empty for an empty one.
  const std::size_t body = sealed->size() - kGcmTagSize;
  return FfiEncryptedPayload{base64::encode(all.first(body), Form::StandardPadded),
                             base64::encode(nonce, Form::StandardPadded),
                             base64::encode(all.subspan(body), Form::StandardPadded)};
}

Result<std::vector<std::uint8_t>, FfiCryptoError> decrypt(std::string_view ciphertext_b64,
                                                          std::string_view nonce_b64,
                                                          std::string_view tag_b64,
                                                          std::span<const std::uint8_t> key) {
  ensure_sodium();
  auto ciphertext = base64::decode(ciphertext_b64, Form::StandardPadded);
  if (!ciphertext) return fail(FfiCryptoError::InvalidPayload);
  const auto nonce = base64::decode(nonce_b64, Form::StandardPadded);
  if (!nonce) return fail(FfiCryptoError::InvalidPayload);
  const auto tag = base64::decode(tag_b64, Form::StandardPadded);
  if (!tag) return fail(FfiCryptoError::InvalidPayload);
  if (nonce->size() != kGcmNonceSize || tag->size() != kGcmTagSize)
    return fail(FfiCryptoError::InvalidPayload);
  if (key.size() != kAesKeySize) return fail(FfiCryptoError::InvalidPrivateKey);

  // Restores the layout that encrypt split up, ciphertext first and tag last.
  ciphertext->insert(ciphertext->end(), tag->begin(), tag->end());
  const auto plaintext = aes256_gcm_open(key, *nonce, {}, *ciphertext);
  // A wrong key, nonce or tag and changed ciphertext all end here alike, and no plaintext is
  // handed out.
  if (!plaintext) return fail(FfiCryptoError::DecryptFailed);
  return std::vector<std::uint8_t>(plaintext->span().begin(), plaintext->span().end());
}

}  // namespace tavrin_core::crypto
