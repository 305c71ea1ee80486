// Known answers for the building blocks and the properties the Olm layer relies on.
#include <gtest/gtest.h>

#include "crypto/primitives.hpp"
#include "crypto/secure_buffer.hpp"

namespace crypto_primitives_test {
namespace {

using namespace tavrin_core::crypto;

// Gives two lower-case digits per byte, high half first, so 0x3c becomes "3c"; the expected
// strings must be written the same way.
std::string hex(ByteView bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (auto b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// With `counting`, byte i is `first + i` cut to eight bits: ten bytes from 0xf0 run f0 to f9.
// Without it each byte equals `first`.
Bytes filled(std::size_t size, std::uint8_t first, bool counting) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>(counting ? first + i : first);
  return bytes;
}

TEST(CryptoHkdf, Rfc5869CaseOneWithSaltAndInfo) {
  Bytes out(42);
  // The arguments are salt, key material, info and output; the size of `out` decides how much is
  // derived, here 42 bytes.
  hkdf_sha256(filled(13, 0x00, true), filled(22, 0x0b, false), filled(10, 0xf0, true), out);
  EXPECT_EQ(hex(out),
            "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
}

TEST(CryptoHkdf, Rfc5869CaseThreeWithoutSaltOrInfo) {
  Bytes out(42);
  hkdf_sha256({}, filled(22, 0x0b, false), {}, out);
  EXPECT_EQ(hex(out),
            "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8");
}

TEST(CryptoHmac, Rfc4231CaseTwo) {
  EXPECT_EQ(hex(hmac_sha256(as_bytes("Jefe"), as_bytes("what do ya want for nothing?")).span()),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(CryptoCompare, EqualOnlyForSameLengthAndContent) {
  const Bytes a = {1, 2, 3};
  EXPECT_TRUE(constant_time_equal(a, Bytes{1, 2, 3}));
  EXPECT_FALSE(constant_time_equal(a, Bytes{1, 2, 4}));
  EXPECT_FALSE(constant_time_equal(a, Bytes{1, 2}));
  EXPECT_TRUE(constant_time_equal({}, {}));
}

TEST(CryptoCbc, RoundTripAndPaddingChecks) {
  const Bytes key(32, 1);
  const Bytes iv(16, 2);
  // The sizes sit on both sides of the 16-byte block border, plus empty and multi-block input.
  for (const std::size_t size : {0U, 1U, 15U, 16U, 17U, 200U}) {
    const Bytes plaintext(size, 0x5a);
    const SecretBytes sealed = aes256_cbc_encrypt(key, iv, plaintext);
    // Padding adds 1 to 16 bytes, so full blocks still grow: 15 gives 16, 16 gives 32.
    EXPECT_EQ(sealed.size(), (size / 16 + 1) * 16);
    const auto opened = aes256_cbc_decrypt(key, iv, sealed.span());
    ASSERT_TRUE(opened);
    EXPECT_EQ(Bytes(opened->span().begin(), opened->span().end()), plaintext);
  }
  // Even an empty plaintext seals to one block, so zero bytes cannot be a ciphertext, nor can 15.
  EXPECT_FALSE(aes256_cbc_decrypt(key, iv, Bytes{}));
  EXPECT_FALSE(aes256_cbc_decrypt(key, iv, Bytes(15, 0)));
}

TEST(CryptoGcm, AssociatedDataIsAuthenticated) {
  const Bytes key(32, 1);
  const Bytes nonce(12, 2);
  const Bytes sealed = aes256_gcm_seal(key, nonce, as_bytes("A"), as_bytes("body")).value();
  EXPECT_TRUE(aes256_gcm_open(key, nonce, as_bytes("A"), sealed));
  EXPECT_FALSE(aes256_gcm_open(key, nonce, as_bytes("S"), sealed));
  // Fifteen bytes cannot even hold the 16-byte tag.
  EXPECT_FALSE(aes256_gcm_open(key, nonce, {}, Bytes(15, 0)));
}

TEST(CryptoSecretBytes, ShrinkKeepsThePrefix) {
  SecretBytes bytes(Bytes{1, 2, 3, 4});
  bytes.shrink_to(2);
  EXPECT_EQ(Bytes(bytes.span().begin(), bytes.span().end()), (Bytes{1, 2}));
  // A copy takes the shrunk size, not the original four.
  const SecretBytes copy = bytes;
  EXPECT_EQ(copy.size(), 2U);
}

}  // namespace
}  // namespace crypto_primitives_test
