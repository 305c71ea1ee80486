/*
 * Generates key pairs, computes X25519 shared secrets and converts public keys to and from base64
 * text. Every function that uses libsodium calls crypto::ensure_sodium first. A failure while
 * generating keys throws, whereas a bad key from a peer is an expected case and comes back as an
 * empty optional or false.
 */
#include "e2e/olm_keys.hpp"

#include <sodium.h>

#include <stdexcept>
#include <string>

#include "base64.hpp"
#include "crypto/primitives.hpp"

namespace tavrin_core::e2e {

Curve25519KeyPair Curve25519KeyPair::generate() {
  crypto::ensure_sodium();
  Curve25519KeyPair pair;
  // Plain random bytes are enough for a private key, because libsodium clamps the scalar itself on
  // every multiplication.
  crypto::random_fill(pair.private_key.span());
  if (crypto_scalarmult_base(pair.public_key.data(), pair.private_key.data()) != 0)
    throw std::runtime_error("X25519 base multiplication failed");
  return pair;
}

Ed25519KeyPair Ed25519KeyPair::generate() {
  crypto::ensure_sodium();
  Ed25519KeyPair pair;
  if (crypto_sign_keypair(pair.public_key.data(), pair.secret_key.data()) != 0)
    throw std::runtime_error("Ed25519 key generation failed");
  return pair;
}

std::optional<SharedSecret> x25519(const Curve25519KeyPair& own, const PublicKey& peer) {
  crypto::ensure_sodium();
  SharedSecret shared;
  // libsodium refuses small-order points by returning -1 for an all-zero result.
  if (crypto_scalarmult(shared.data(), own.private_key.data(), peer.data()) != 0)
    return std::nullopt;
  return shared;
}

bool is_usable_public_key(const PublicKey& key) {
  // Any clamped scalar is a multiple of the cofactor, so it maps exactly the
  // small-order points to zero; a fixed one serves as the probe.
  crypto::ensure_sodium();
  crypto::SecretArray<kKeySize> probe;
  probe[0] = 9;
  SharedSecret ignored;
  return crypto_scalarmult(ignored.data(), probe.data(), key.data()) == 0;
}

std::optional<base64::Bytes> decode_key_text(std::string_view text) {
  const auto form = text.find('=') == std::string_view::npos ? base64::Form::StandardUnpadded
                                                             : base64::Form::StandardPadded;
  return base64::decode(text, form);
}

std::optional<PublicKey> read_public_key(std::string_view text) {
  const auto bytes = decode_key_text(text);
  // Valid base64 can still have the wrong length: 44 characters without padding decode to 33
  // bytes, which would overrun the 32-byte key in the copy below.
  if (!bytes || bytes->size() != kKeySize) return std::nullopt;
  PublicKey key{};
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

std::string key_text(const PublicKey& key) {
  return base64::encode(key, base64::Form::StandardUnpadded);
}

}  // namespace tavrin_core::e2e
