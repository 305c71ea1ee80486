// Messages with a correct MAC around fuzzed content, so decryption gets past
// the MAC check: the message keys are derived here from the receiving chain
// in a fixed session's pickle, exactly as the sender would. The input chooses
// the chain index, the version byte, the pre-key wrapping and the ciphertext
// (raw bytes, or block-aligned plaintext encrypted without padding so that the
// final block's padding bytes are the input's).
//
// Checked beyond "no crash": a fresh message with a valid version, an index
// within reach and valid padding decrypts to exactly its plaintext; with
// invalid padding it fails and leaves the session able to decrypt the proper
// message at that index.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/e2e_test_support.hpp"
#include "crypto/primitives.hpp"
#include "e2e/e2e.hpp"
#include "e2e/pickle.hpp"

namespace {

using namespace tavrin_core;
using namespace tavrin_core::e2e;

constexpr std::uint32_t kMaxSkip = 60;  // beyond the skipped-key store, within the gap bound

struct Receiving {
  std::string session_pickle;
  std::vector<std::uint8_t> key;
  SessionKeys keys;
  std::uint8_t version_byte = 0;
  PublicKey ratchet_key{};  // the sender's, as the receiving chain knows it
  crypto::SecretArray<32> chain_key;
  std::uint32_t index = 0;
};

// Alice's session after she decrypted Bob's reply: its one receiving chain is
// Bob's current sending chain.
Receiving read_fixed_session() {
  const auto pair = e2e_test::replied_pair(std::vector<std::uint8_t>(32, 9), {'h', 'i'});
  Receiving out;
  out.session_pickle = pair.alice_pickle;
  out.key = pair.key;
  const auto body = open_pickle(PickleKind::Session, pair.alice_pickle,
                                std::span<const std::uint8_t, kPickleKeySize>(pair.key.data(), 32));
  if (!body) std::abort();
  PickleReader in(body->span());
  crypto::SecretArray<32> root;
  const bool ok = in.u32() == 1u && in.bytes(out.keys.identity_key) &&
                  in.bytes(out.keys.base_key) && in.bytes(out.keys.one_time_key) &&
                  in.flag() == true;
  const auto version = in.u8();
  if (!ok || !version || !in.bytes(root.span()) || in.flag() != false || in.u8() != 1u)
    std::abort();
  out.version_byte = message_version_byte(static_cast<SessionVersion>(*version));
  const auto index =
      (in.bytes(out.ratchet_key) && in.bytes(out.chain_key.span())) ? in.u32() : std::nullopt;
  if (!index) std::abort();
  out.index = *index;
  return out;
}

const Receiving& fixed() {
  static const Receiving session = read_fixed_session();
  return session;
}

struct CipherKeys {
  crypto::SecretArray<80> material;
  crypto::ByteView aes_key() const { return material.span().first(32); }
  crypto::ByteView mac_key() const { return material.span().subspan(32, 32); }
  crypto::ByteView iv() const { return material.span().last(16); }
};

// The sender's keys for message `index` of the chain.
CipherKeys keys_at(std::uint32_t index) {
  crypto::SecretArray<32> chain = fixed().chain_key;
  const std::uint8_t advance = 0x02;
  const std::uint8_t message = 0x01;
  for (std::uint32_t i = fixed().index; i < index; ++i)
    chain = crypto::hmac_sha256(chain.span(), {&advance, 1});
  const auto message_key = crypto::hmac_sha256(chain.span(), {&message, 1});
  CipherKeys keys;
  const std::string info = "OLM_KEYS";
  crypto::hkdf_sha256({}, message_key.span(), crypto::as_bytes(info), keys.material.span());
  return keys;
}

// CBC without padding: the blocks before PKCS#7's extra block do not depend on it.
std::vector<std::uint8_t> encrypt_aligned(const CipherKeys& keys,
                                          const std::vector<std::uint8_t>& blocks) {
  const auto padded = crypto::aes256_cbc_encrypt(keys.aes_key(), keys.iv(), blocks);
  const auto span = padded.span();
  return {span.begin(), span.begin() + static_cast<std::ptrdiff_t>(blocks.size())};
}

std::optional<std::vector<std::uint8_t>> unpadded(const std::vector<std::uint8_t>& blocks) {
  if (blocks.empty()) return std::nullopt;
  const std::uint8_t pad = blocks.back();
  if (pad == 0 || pad > 16 || pad > blocks.size()) return std::nullopt;
  if (!std::all_of(blocks.end() - pad, blocks.end(), [&](std::uint8_t b) { return b == pad; }))
    return std::nullopt;
  return std::vector<std::uint8_t>(blocks.begin(), blocks.end() - pad);
}

WireMessage authenticated(std::uint8_t version_byte, std::uint32_t index,
                          const std::vector<std::uint8_t>& ciphertext, bool as_prekey) {
  const CipherKeys keys = keys_at(index);
  Bytes message = encode_normal_message_body(version_byte, fixed().ratchet_key, index, ciphertext);
  const auto mac = crypto::hmac_sha256(keys.mac_key(), message);
  message.insert(message.end(), mac.data(), mac.data() + mac_size_for_version(version_byte));
  // Our encoder and our decoder agree: only an unknown version or an empty
  // ciphertext make a message that does not decode.
  const bool decodable = mac_size_for_version(version_byte) != 0 && !ciphertext.empty();
  if (decode_normal_message(message).has_value() != decodable) std::abort();
  if (as_prekey) {
    const auto& k = fixed().keys;
    Bytes wrapped = encode_prekey_message(k.one_time_key, k.base_key, k.identity_key, message);
    if (decode_prekey_message(wrapped).has_value() != decodable) std::abort();
    return e2e_test::wire_of(0, wrapped);
  }
  return e2e_test::wire_of(1, message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const Receiving& session = fixed();
  const std::uint32_t index =
      session.index + input.ConsumeIntegralInRange<std::uint32_t>(0, kMaxSkip);
  const bool other_version = input.ConsumeIntegralInRange<int>(0, 15) == 0;
  const std::uint8_t version_byte =
      other_version ? input.ConsumeIntegral<std::uint8_t>() : session.version_byte;
  const bool as_prekey = input.ConsumeBool();
  const bool raw = input.ConsumeBool();
  std::vector<std::uint8_t> content = input.ConsumeRemainingBytes<std::uint8_t>();

  const CipherKeys keys = keys_at(index);
  std::optional<std::vector<std::uint8_t>> expected;
  std::vector<std::uint8_t> ciphertext;
  if (raw) {
    ciphertext = content;
  } else {
    content.resize(content.size() - content.size() % 16);
    ciphertext = encrypt_aligned(keys, content);
    expected = unpadded(content);
  }

  const WireMessage wire = authenticated(version_byte, index, ciphertext, as_prekey);
  const auto key = std::span<const std::uint8_t>(session.key);
  const auto decrypted = session_decrypt(session.session_pickle, key, wire);
  if (version_byte != session.version_byte || raw) return 0;

  if (expected) {
    if (!decrypted) std::abort();
    const auto& plaintext = decrypted->plaintext;
    if (!std::equal(plaintext.begin(), plaintext.end(), expected->begin(), expected->end()))
      std::abort();
    return 0;
  }
  if (decrypted) std::abort();
  // The failure kept nothing: the proper message at that index still opens.
  const std::vector<std::uint8_t> proper{'o', 'k'};
  const auto padded = crypto::aes256_cbc_encrypt(keys.aes_key(), keys.iv(), proper);
  const auto span = padded.span();
  const auto retry = session_decrypt(
      session.session_pickle, key,
      authenticated(version_byte, index, std::vector<std::uint8_t>(span.begin(), span.end()),
                    as_prekey));
  if (!retry || retry->plaintext != proper) std::abort();
  return 0;
}
