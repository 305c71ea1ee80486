// P-256 key agreement and AES-256-GCM payload encryption.
#include <gtest/gtest.h>

#include "base64.hpp"
#include "crypto/crypto.hpp"
#include "crypto/p256.hpp"

namespace crypto_p256_test {
namespace {

using namespace tavrin_core::crypto;
using Bytes = std::vector<std::uint8_t>;

// RFC 5903, section 8.1: the initiator's scalar and the responder's point.
constexpr char kInitiatorPrivate[] = "yI8B9RDZrD9wopLaojFt5UTpqriv6EBJxiqcV4YtFDM=";
constexpr char kResponderPublic[] =
    "BNEt-1KJyNT4Egi3AnA5jDQilpcKC8y3THNvx1VElL9jVvvzyjZswj6BV4VME8WNaqwj8Eatow-DU-dPMwOYcqs";
// The same point as above with X and a prefix byte but no Y, so the reader has to compute Y from
// the curve equation.
constexpr char kResponderPublicCompressed[] = "A9Et-1KJyNT4Egi3AnA5jDQilpcKC8y3THNvx1VElL9j";
// HKDF-SHA-256 (empty salt, the 18-byte label) of the RFC's shared X coordinate.
constexpr char kExpectedKeyHex[] =
    "3d95e531acd495900a031ba6b9bd2bb4ee129a9aeddd4b13c4ddc53dbf8e9b76";

// Writes two digits per byte, high half first, so 0x3d becomes "3d" and leading zeros are kept.
std::string hex(const Bytes& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (auto b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Text form of peer public keys; private keys, nonces and tags use the padded standard form below.
std::string url(const Bytes& bytes) {
  return tavrin_core::base64::encode(bytes, tavrin_core::base64::Form::UrlUnpadded);
}
std::string standard(const Bytes& bytes) {
  return tavrin_core::base64::encode(bytes, tavrin_core::base64::Form::StandardPadded);
}

// The sizes follow from base64: a 32-byte scalar takes 44 characters including one '=', and a
// 65-byte uncompressed point takes 87 without padding. The point starts with 0x04, whose top six
// bits are 000001, hence the leading 'B'.
TEST(CryptoKeyPair, HasTheFixedTextForms) {
  const FfiKeyPair first = generate_key_pair();
  const FfiKeyPair second = generate_key_pair();
  EXPECT_EQ(first.private_key_b64.size(), 44U);
  EXPECT_EQ(first.private_key_b64.back(), '=');
  EXPECT_EQ(first.public_key_b64url.size(), 87U);
  EXPECT_EQ(first.public_key_b64url.front(), 'B');
  EXPECT_NE(first.private_key_b64, second.private_key_b64);
  EXPECT_NE(first.public_key_b64url, second.public_key_b64url);
}

// Each side multiplies the other's point by its own scalar, and both orders give the same shared
// point.
TEST(CryptoDeriveKey, BothPartnersReachTheSameKey) {
  const FfiKeyPair a = generate_key_pair();
  const FfiKeyPair b = generate_key_pair();
  const Bytes ab = derive_key(a.private_key_b64, b.public_key_b64url).value();
  EXPECT_EQ(ab.size(), 32U);
  EXPECT_EQ(ab, derive_key(b.private_key_b64, a.public_key_b64url).value());
}

TEST(CryptoDeriveKey, MatchesTheKnownAnswer) {
  EXPECT_EQ(hex(derive_key(kInitiatorPrivate, kResponderPublic).value()), kExpectedKeyHex);
  // The compressed point must lead to the same key as the full one.
  EXPECT_EQ(hex(derive_key(kInitiatorPrivate, kResponderPublicCompressed).value()),
            kExpectedKeyHex);
}

// Uses the bytes 1 to 24. Placing the missing eight bytes on the right would make another scalar
// and so another key. One byte less, 23, is refused in the table below.
TEST(CryptoDeriveKey, ShortScalarTakesLeadingZeros) {
  Bytes short_scalar(24);
  for (std::size_t i = 0; i < short_scalar.size(); ++i)
    short_scalar[i] = static_cast<std::uint8_t>(i + 1);
  EXPECT_EQ(hex(derive_key(standard(short_scalar), kResponderPublic).value()),
            "7de40bb5f42c07c79e90e4eca8217f5db7fcf5e6712507d1fdcb9a0d0de9a29a");
}

// Changes the last byte without a carry, which is enough for the small deltas used: 0x51 becomes
// 0x50, 0x51 or 0x52. Valid scalars run from 1 to n - 1.
Bytes order_plus(int delta) {
  // n, the order of the P-256 group, big-endian.
  Bytes n = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF,
             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xBC, 0xE6, 0xFA, 0xAD, 0xA7, 0x17,
             0x9E, 0x84, 0xF3, 0xB9, 0xCA, 0xC2, 0xFC, 0x63, 0x25, 0x51};
  n.back() = static_cast<std::uint8_t>(n.back() + delta);
  return n;
}

struct DeriveCase {
  // Becomes the test name, so it must be unique in the table and hold only letters, digits and
  // underscores.
  const char* name;
  std::string private_key;
  std::string peer;
  FfiCryptoError expected;
};

class CryptoDeriveErrors : public testing::TestWithParam<DeriveCase> {};

TEST_P(CryptoDeriveErrors, ComeInTheOrderOfTheSteps) {
  const auto& c = GetParam();
  auto result = derive_key(c.private_key, c.peer);
  // Stops the test here on success, since error() may only be read when there is no value.
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), c.expected);
}

// Keeps X and Y of a valid point, so a refusal can only come from the prefix. Y's parity fits one
// of the hybrid prefixes 0x06 and 0x07, and testing both shows that the matching one is refused
// too.
Bytes point_with_prefix(std::uint8_t prefix) {
  Bytes point =
      tavrin_core::base64::decode(kResponderPublic, tavrin_core::base64::Form::UrlUnpadded).value();
  point[0] = prefix;
  return point;
}

const std::string kPriv = kInitiatorPrivate;
const std::string kPub = kResponderPublic;

// Three stages show in the error codes: the private key is checked first, then the peer text is
// decoded (InvalidPayload), then the point is read (InvalidPeerKey). The case
// private_checked_before_peer spoils both inputs and expects the private key error.
INSTANTIATE_TEST_SUITE_P(
    Table, CryptoDeriveErrors,
    testing::Values(
        DeriveCase{"private_without_padding", kPriv.substr(0, 43), kPub,
                   FfiCryptoError::InvalidPrivateKey},
        DeriveCase{"private_zero", standard(Bytes(32, 0)), kPub, FfiCryptoError::InvalidPrivateKey},
        DeriveCase{"private_n", standard(order_plus(0)), kPub, FfiCryptoError::InvalidPrivateKey},
        DeriveCase{"private_n_plus_1", standard(order_plus(1)), kPub,
                   FfiCryptoError::InvalidPrivateKey},
        DeriveCase{"private_all_ones", standard(Bytes(32, 0xFF)), kPub,
                   FfiCryptoError::InvalidPrivateKey},
        DeriveCase{"private_23_bytes", standard(Bytes(23, 1)), kPub,
                   FfiCryptoError::InvalidPrivateKey},
        DeriveCase{"private_33_bytes", standard(Bytes(33, 1)), kPub,
                   FfiCryptoError::InvalidPrivateKey},
        DeriveCase{"private_checked_before_peer", standard(Bytes(32, 0)), "+/+",
                   FfiCryptoError::InvalidPrivateKey},
        DeriveCase{"peer_standard_alphabet", kPriv, "+" + kPub.substr(1),
                   FfiCryptoError::InvalidPayload},
        DeriveCase{"peer_with_padding", kPriv, kPub + "=", FfiCryptoError::InvalidPayload},
        DeriveCase{"peer_hybrid_06", kPriv, url(point_with_prefix(0x06)),
                   FfiCryptoError::InvalidPeerKey},
        DeriveCase{"peer_hybrid_07", kPriv, url(point_with_prefix(0x07)),
                   FfiCryptoError::InvalidPeerKey},
        DeriveCase{"peer_prefix_05", kPriv, url(point_with_prefix(0x05)),
                   FfiCryptoError::InvalidPeerKey},
        DeriveCase{"peer_infinity", kPriv, url(Bytes{0x00}), FfiCryptoError::InvalidPeerKey},
        DeriveCase{"peer_off_curve", kPriv, url([] {
                     Bytes p = point_with_prefix(0x04);
                     // Keeps X and flips the lowest bit of Y, so the length and prefix stay valid
                     // and only the curve equation fails.
                     p.back() ^= 1;
                     return p;
                   }()),
                   FfiCryptoError::InvalidPeerKey},
        DeriveCase{"peer_x_not_on_curve_compressed", kPriv, url([] {
                     Bytes p(33, 0);
                     p[0] = 0x02;
                     p[32] = 1;  // x = 1 gives no square y^2 on P-256
                     return p;
                   }()),
                   FfiCryptoError::InvalidPeerKey},
        DeriveCase{"peer_x_beyond_p", kPriv, url([] {
                     // With all bits set, X is larger than the field prime, while the length and
                     // the 0x02 prefix are valid.
                     Bytes p(33, 0xFF);
                     p[0] = 0x02;
                     return p;
                   }()),
                   FfiCryptoError::InvalidPeerKey},
        DeriveCase{"peer_too_short", kPriv, url(Bytes(64, 4)), FfiCryptoError::InvalidPeerKey}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// Pins both sides of the upper limit, n - 1 and n, directly on the scalar reader without the text
// decoding.
TEST(CryptoP256, HighestScalarIsAccepted) {
  EXPECT_TRUE(p256::read_scalar(order_plus(-1)));
  EXPECT_FALSE(p256::read_scalar(order_plus(0)));
}

TEST(CryptoPayload, RoundTripsAndUsesAFreshNonce) {
  const Bytes key(32, 0x42);
  const Bytes plaintext = {'h', 'e', 'l', 'l', 'o'};
  const FfiEncryptedPayload first = encrypt(plaintext, key).value();
  const FfiEncryptedPayload second = encrypt(plaintext, key).value();
  // Key and plaintext are equal in both calls, so only a new nonce can make the results differ.
  // GCM must not use a nonce twice with one key.
  EXPECT_NE(first.nonce, second.nonce);
  EXPECT_NE(first.ciphertext, second.ciphertext);
  EXPECT_EQ(first.nonce.size(), 16U);
  EXPECT_EQ(first.tag.size(), 24U);
  EXPECT_EQ(decrypt(first.ciphertext, first.nonce, first.tag, key).value(), plaintext);
}

// GCM adds no block padding, so empty input gives empty ciphertext, but the 16-byte tag is still
// produced. As base64 it has 24 characters and ends in "==".
TEST(CryptoPayload, EmptyPlaintext) {
  const Bytes key(32, 1);
  const FfiEncryptedPayload sealed = encrypt({}, key).value();
  EXPECT_EQ(sealed.ciphertext, "");
  EXPECT_EQ(sealed.nonce.size(), 16U);
  EXPECT_EQ(sealed.tag.size(), 24U);
  EXPECT_EQ(sealed.tag.substr(22), "==");
  EXPECT_EQ(decrypt(sealed.ciphertext, sealed.nonce, sealed.tag, key).value(), Bytes{});
}

// A 16-byte key would fit AES-128, but only 32 bytes are accepted here. A wrong key length is
// reported as InvalidPrivateKey.
TEST(CryptoPayload, WrongKeyLengthForEncrypt) {
  EXPECT_EQ(encrypt(Bytes{1, 2, 3}, Bytes(16, 1)).error(), FfiCryptoError::InvalidPrivateKey);
}

TEST(CryptoPayload, EveryTamperingIsDetected) {
  const Bytes key(32, 9);
  const FfiEncryptedPayload sealed = encrypt(Bytes(40, 7), key).value();
  // Flips a bit in the decoded bytes, not in the text, so the result is still valid base64 of the
  // same length. The failure then comes from the tag check and not from decoding. The index must
  // lie below the decoded size, which the loop limits 40, 12 and 16 respect.
  const auto flip = [](const std::string& text, std::size_t index) {
    Bytes bytes =
        tavrin_core::base64::decode(text, tavrin_core::base64::Form::StandardPadded).value();
    bytes[index] ^= 1;
    return standard(bytes);
  };
  for (std::size_t i = 0; i < 40; ++i)
    EXPECT_EQ(decrypt(flip(sealed.ciphertext, i), sealed.nonce, sealed.tag, key).error(),
              FfiCryptoError::DecryptFailed);
  for (std::size_t i = 0; i < 12; ++i)
    EXPECT_EQ(decrypt(sealed.ciphertext, flip(sealed.nonce, i), sealed.tag, key).error(),
              FfiCryptoError::DecryptFailed);
  for (std::size_t i = 0; i < 16; ++i)
    EXPECT_EQ(decrypt(sealed.ciphertext, sealed.nonce, flip(sealed.tag, i), key).error(),
              FfiCryptoError::DecryptFailed);
  EXPECT_EQ(decrypt(sealed.ciphertext, sealed.nonce, sealed.tag, Bytes(32, 8)).error(),
            FfiCryptoError::DecryptFailed);
}

struct DecryptCase {
  const char* name;
  std::string ciphertext;
  std::string nonce;
  std::string tag;
  // Only the length of the key varies between cases; the test fills it with the byte 3.
  std::size_t key_size;
  FfiCryptoError expected;
};

class CryptoDecryptErrors : public testing::TestWithParam<DecryptCase> {};

TEST_P(CryptoDecryptErrors, ComeInTheOrderOfTheSteps) {
  const auto& c = GetParam();
  EXPECT_EQ(decrypt(c.ciphertext, c.nonce, c.tag, Bytes(c.key_size, 3)).error(), c.expected);
}

// Nonce and tag of the right sizes, 12 and 16 bytes, so a case fails only through the part it
// replaces.
const std::string kNonce = standard(Bytes(12, 1));
const std::string kTag = standard(Bytes(16, 2));

// Text and sizes of the payload are checked before the key: a 16-byte nonce with a 7-byte key
// gives InvalidPayload. The key length comes next, and only the last case, where all sizes fit,
// reaches the tag check.
INSTANTIATE_TEST_SUITE_P(
    Table, CryptoDecryptErrors,
    testing::Values(
        DecryptCase{"ciphertext_not_base64", "@@@@", kNonce, kTag, 32,
                    FfiCryptoError::InvalidPayload},
        DecryptCase{"ciphertext_unpadded", "AAE", kNonce, kTag, 32, FfiCryptoError::InvalidPayload},
        DecryptCase{"nonce_not_base64", "", "@", kTag, 32, FfiCryptoError::InvalidPayload},
        DecryptCase{"tag_url_safe", "", kNonce, "-_-_", 32, FfiCryptoError::InvalidPayload},
        DecryptCase{"nonce_16_bytes_before_key", "", standard(Bytes(16, 1)), kTag, 7,
                    FfiCryptoError::InvalidPayload},
        DecryptCase{"tag_12_bytes", "", kNonce, standard(Bytes(12, 1)), 32,
                    FfiCryptoError::InvalidPayload},
        DecryptCase{"key_16_bytes", "", kNonce, kTag, 16, FfiCryptoError::InvalidPrivateKey},
        DecryptCase{"forged", "AAAA", kNonce, kTag, 32, FfiCryptoError::DecryptFailed}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace crypto_p256_test
