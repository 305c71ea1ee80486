// The key-agreement and encryption family: the crypto module's work with its
// error as the boundary's, and the URL-safe base64 helpers.
#include "base64.hpp"
#include "crypto/crypto.hpp"
#include "xbind/core_operations.hpp"

namespace tavrin_core::ffi {
namespace {

// With no default label, a compiler that checks enum switches can point out a case added later.
// DecryptFailed leaves the switch by break and shares the return below it, which also catches a
// value outside the listed cases, so each path returns an error.
FfiCryptoError to_ffi(crypto::FfiCryptoError error) {
  switch (error) {
    case crypto::FfiCryptoError::InvalidPrivateKey: return {FfiCryptoError::InvalidPrivateKey{}};
    case crypto::FfiCryptoError::InvalidPeerKey: return {FfiCryptoError::InvalidPeerKey{}};
    case crypto::FfiCryptoError::InvalidPayload: return {FfiCryptoError::InvalidPayload{}};
    case crypto::FfiCryptoError::EncryptFailed: return {FfiCryptoError::EncryptFailed{}};
    case crypto::FfiCryptoError::DecryptFailed: break;
  }
  return {FfiCryptoError::DecryptFailed{}};
}

template <class T>
Result<T, FfiCryptoError> mapped(Result<T, crypto::FfiCryptoError> result) {
  // The error is converted before the value is touched, because value() may be read only on
  // success.
  if (!result) return fail(to_ffi(result.error()));
  // Giving up the result as an rvalue lets the bytes be moved out instead of copied.
  return std::move(result).value();
}

}  // namespace

FfiKeyPair func::crypto_generate_key_pair() {
  auto pair = crypto::generate_key_pair();
  return FfiKeyPair{std::move(pair.private_key_b64), std::move(pair.public_key_b64url)};
}

Result<std::vector<std::uint8_t>, FfiCryptoError> func::crypto_derive_key(
    std::string private_key_b64, std::string peer_public_key_b64url) {
  return mapped(crypto::derive_key(private_key_b64, peer_public_key_b64url));
}

Result<FfiEncryptedPayload, FfiCryptoError> func::crypto_encrypt(
    std::span<const std::uint8_t> plaintext, std::span<const std::uint8_t> key) {
  // mapped() keeps the value type and changes only the error, so it does not fit here: the payload
  // becomes another record, and both steps are written out.
  auto sealed = crypto::encrypt(plaintext, key);
  if (!sealed) return fail(to_ffi(sealed.error()));
  auto& payload = sealed.value();
  return FfiEncryptedPayload{std::move(payload.ciphertext), std::move(payload.nonce),
                             std::move(payload.tag)};
}

Result<std::vector<std::uint8_t>, FfiCryptoError> func::crypto_decrypt(
    std::string ciphertext_b64, std::string nonce_b64, std::string tag_b64,
    std::span<const std::uint8_t> key) {
  return mapped(crypto::decrypt(ciphertext_b64, nonce_b64, tag_b64, key));
}

std::string func::crypto_base64url_encode(std::span<const std::uint8_t> data) {
  // Encoding and decoding must name the same form to stay inverse. The single byte 0xFF becomes
  // "_w", without the "==" that padded base64 would add.
  return base64::encode(data, base64::Form::UrlUnpadded);
}

Result<std::vector<std::uint8_t>, FfiCryptoError> func::crypto_base64url_decode(std::string s) {
  auto bytes = base64::decode(s, base64::Form::UrlUnpadded);
  // The decoder gives no reason for a failure, so text it rejects is reported as InvalidPayload.
  if (!bytes) return fail(FfiCryptoError{FfiCryptoError::InvalidPayload{}});
  return std::move(*bytes);
}

}  // namespace tavrin_core::ffi
