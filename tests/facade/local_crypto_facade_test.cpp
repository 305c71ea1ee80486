// Key agreement, payload encryption and the local end-to-end steps through
// the proxies and the library, each error case from a real failure.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "xbind/app_proxies.hpp"

namespace local_crypto_facade_test {
namespace {

namespace b = tavrin_app::binding;
using Bytes = std::vector<std::uint8_t>;

// Runs key agreement, payload encryption and device sessions as plain function calls, without a
// server. The failure tests use this helper: it makes the call, catches the named error type and
// returns the position of the case in its variant. Without an error it records a failure and
// returns 99, which matches no expected case, while other exception types pass through to gtest.
// Accounts and sessions travel as pickled text, so a step that changes one returns a new pickle
// for the next step to use.
template <class Error>
std::size_t error_case(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& error) {
    return error.value().index();
  }
  ADD_FAILURE() << "no error";
  return 99;
}

TEST(CryptoFunctions, TwoPartiesAgreeAndPayloadsRoundTrip) {
  const auto anna = b::cryptoGenerateKeyPair();
  const auto ben = b::cryptoGenerateKeyPair();
  // 32 bytes in padded base64 take 44 characters, and 65 bytes in unpadded base64url take 87. The
  // leading B stands for the six bits 000001, which fit the byte 0x04 that opens an uncompressed
  // curve point.
  EXPECT_EQ(anna.privateKeyB64.size(), 44u);
  EXPECT_EQ(anna.publicKeyB64url.size(), 87u);
  EXPECT_EQ(anna.publicKeyB64url.front(), 'B');
  const Bytes key = b::cryptoDeriveKey(anna.privateKeyB64, ben.publicKeyB64url);
  EXPECT_EQ(key.size(), 32u);
  EXPECT_EQ(key, b::cryptoDeriveKey(ben.privateKeyB64, anna.publicKeyB64url));

  const Bytes secret{'g', 'e', 'h', 'e', 'i', 'm'};
  const auto sealed = b::cryptoEncrypt(secret, key);
  // In base64, 12 bytes of nonce take 16 characters, and 16 bytes of tag take 24 with padding.
  EXPECT_EQ(sealed.nonce.size(), 16u);
  EXPECT_EQ(sealed.tag.size(), 24u);
  EXPECT_EQ(b::cryptoDecrypt(sealed.ciphertext, sealed.nonce, sealed.tag, key), secret);
  // An empty payload gives an empty ciphertext, yet its nonce and tag are still needed to open it.
  const auto empty = b::cryptoEncrypt({}, key);
  EXPECT_TRUE(empty.ciphertext.empty());
  EXPECT_TRUE(b::cryptoDecrypt(empty.ciphertext, empty.nonce, empty.tag, key).empty());

  // Q has the value 16, so "QQ" is 010000 010000: the first eight bits are 0x41 and the four left
  // over are zero.
  EXPECT_EQ(b::cryptoBase64urlDecode("QQ"), Bytes{0x41});
  EXPECT_EQ(b::cryptoBase64urlEncode({}), "");
}

TEST(CryptoFunctions, EachFailureHasItsCase) {
  const auto pair = b::cryptoGenerateKeyPair();
  const Bytes key(32, 7);
  const auto sealed = b::cryptoEncrypt({1, 2, 3}, key);
  std::string flipped = sealed.ciphertext;
  // Swaps the first character for another valid one. The text still decodes, so what fails is the
  // check against the tag.
  flipped[0] = flipped[0] == 'A' ? 'B' : 'A';
  using E = b::FfiCryptoError;
  EXPECT_EQ(error_case<E>([&] { b::cryptoDeriveKey("a-b_", pair.publicKeyB64url); }), 0u);
  // "BAAA" decodes cleanly, but to the three bytes 04 00 00, which are no public key: case 1. The
  // full key with "=" added fails earlier, as text, and gives case 2.
  EXPECT_EQ(error_case<E>([&] { b::cryptoDeriveKey(pair.privateKeyB64, "BAAA"); }), 1u);
  EXPECT_EQ(
      error_case<E>([&] { b::cryptoDeriveKey(pair.privateKeyB64, pair.publicKeyB64url + "="); }),
      2u);
  EXPECT_EQ(error_case<E>([&] { b::cryptoEncrypt({1}, Bytes(16, 0)); }), 0u);
  EXPECT_EQ(error_case<E>([&] { b::cryptoDecrypt(flipped, sealed.nonce, sealed.tag, key); }), 4u);
  // Two arguments are wrong at once, the nonce text and the three-byte key. Case 2 shows that the
  // nonce is reported first.
  EXPECT_EQ(error_case<E>([&] {
              b::cryptoDecrypt(sealed.ciphertext, "kein base64!", sealed.tag, Bytes(3, 0));
            }),
            2u);
  EXPECT_EQ(error_case<E>([&] { b::cryptoBase64urlDecode("QQ=="); }), 2u);
  // R is 17, so the bits left over after 0x41 are 0001 and not zero. Refusing this keeps "QQ" as
  // the one accepted spelling of that byte.
  EXPECT_EQ(error_case<E>([&] { b::cryptoBase64urlDecode("QR"); }), 2u);
}

TEST(E2eFunctions, TwoDevicesOpenASessionAndTalk) {
  const Bytes anna_key(32, 1);
  const Bytes ben_key(32, 2);
  const auto anna = b::e2eCreateAccount(anna_key);
  const auto ben = b::e2eCreateAccount(ben_key);
  const auto otks = b::e2eGenerateOneTimeKeys(ben.accountPickle, ben_key, 5);
  ASSERT_EQ(otks.otks.size(), 5u);
  // Marking the keys as published returns another pickle and does not use them up: the count stays
  // at five.
  const auto ben_account = b::e2eMarkOtksPublished(otks.accountPickle, ben_key);
  EXPECT_EQ(b::e2eOneTimeKeyCount(ben_account, ben_key), 5u);
  // Asking for zero keys is allowed and gives an empty list.
  EXPECT_TRUE(b::e2eGenerateOneTimeKeys(ben_account, ben_key, 0).otks.empty());

  const auto started =
      b::e2eStartOutboundSession(anna.accountPickle, anna_key, ben.identityKeys.curve25519,
                                 otks.otks[0].publicKey, {'h', 'i'});
  EXPECT_EQ(started.message.messageType, 0u);
  // Accepting the first message uses up the one-time key it was built with, so the count falls
  // from five to four. The lower count is in the returned account pickle, not in ben_account.
  const auto accepted = b::e2eAcceptInboundSession(ben_account, ben_key,
                                                   anna.identityKeys.curve25519, started.message);
  EXPECT_EQ(accepted.plaintext, (Bytes{'h', 'i'}));
  EXPECT_EQ(b::e2eOneTimeKeyCount(accepted.accountPickle, ben_key), 4u);

  const auto reply = b::e2eSessionEncrypt(accepted.sessionPickle, ben_key, {'o', 'k'});
  // The message that opened the session had type 0; a reply within the accepted session has type
  // 1.
  EXPECT_EQ(reply.message.messageType, 1u);
  const auto opened = b::e2eSessionDecrypt(started.sessionPickle, anna_key, reply.message);
  EXPECT_EQ(opened.plaintext, (Bytes{'o', 'k'}));

  const auto number = b::e2eSafetyNumber(anna.identityKeys.curve25519, ben.identityKeys.curve25519);
  EXPECT_EQ(number.size(), 35u);
  // The number does not depend on the order of the two keys, so both sides can compare the same
  // digits.
  EXPECT_EQ(number, b::e2eSafetyNumber(ben.identityKeys.curve25519, anna.identityKeys.curve25519));
}

TEST(E2eFunctions, EachFailureHasItsCase) {
  const Bytes key(32, 1);
  const auto anna = b::e2eCreateAccount(key);
  const auto ben = b::e2eCreateAccount(key);
  const auto otks = b::e2eGenerateOneTimeKeys(ben.accountPickle, key, 1);
  const auto started = b::e2eStartOutboundSession(
      anna.accountPickle, key, ben.identityKeys.curve25519, otks.otks[0].publicKey, {'x'});
  // The three copies differ from the valid message in one field each. The accept calls below all
  // begin from the same account pickle, so no attempt depends on the one before it.
  auto tampered = started.message;
  tampered.ciphertext[10] = tampered.ciphertext[10] == 'A' ? 'B' : 'A';
  auto normal = started.message;
  normal.messageType = 1;
  auto unknown = started.message;
  unknown.messageType = 2;
  using E = b::FfiE2eError;
  EXPECT_EQ(error_case<E>([&] { b::e2eCreateAccount(Bytes(31, 0)); }), 0u);
  // This key has the right length, unlike the 31 bytes above, so the failure comes from opening
  // the pickle with it.
  EXPECT_EQ(error_case<E>([&] { b::e2eOneTimeKeyCount(anna.accountPickle, Bytes(32, 9)); }), 1u);
  EXPECT_EQ(error_case<E>([&] { b::e2eSafetyNumber("!!", ben.identityKeys.curve25519); }), 2u);
  // "AAAA" is valid base64 for three zero bytes, too few for a key, whereas "!!" cannot be decoded
  // at all.
  EXPECT_EQ(error_case<E>([&] { b::e2eSafetyNumber("AAAA", ben.identityKeys.curve25519); }), 3u);
  // Both keys are bad here, and case 3 shows that the identity key is reported first. With a good
  // identity key, the same one-time key gives case 4.
  EXPECT_EQ(error_case<E>([&] {
              b::e2eStartOutboundSession(anna.accountPickle, key, "kaputt", "kaputt", {'x'});
            }),
            3u);
  EXPECT_EQ(error_case<E>([&] {
              b::e2eStartOutboundSession(anna.accountPickle, key, ben.identityKeys.curve25519,
                                         "kaputt", {'x'});
            }),
            4u);
  EXPECT_EQ(error_case<E>([&] {
              b::e2eAcceptInboundSession(otks.accountPickle, key, anna.identityKeys.curve25519,
                                         normal);
            }),
            5u);
  EXPECT_EQ(error_case<E>([&] {
              b::e2eAcceptInboundSession(otks.accountPickle, key, anna.identityKeys.curve25519,
                                         unknown);
            }),
            5u);
  const std::size_t tampered_case = error_case<E>([&] {
    b::e2eAcceptInboundSession(otks.accountPickle, key, anna.identityKeys.curve25519, tampered);
  });
  // Either case is accepted for a changed ciphertext. The 99 for a call without an error would
  // match neither.
  EXPECT_TRUE(tampered_case == 5u || tampered_case == 6u) << tampered_case;
}

}  // namespace
}  // namespace local_crypto_facade_test
