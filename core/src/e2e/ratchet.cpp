/*
 * Derives a key for each message and encrypts, authenticates and decrypts with it. The root key
 * yields a new chain whenever a new ratchet key comes into play; each chain then steps forward by
 * HMAC, giving one message key per index. A side without a sending chain creates one in encrypt
 * from the newest receiving chain, and a new chain from the peer drops the sending chain in
 * decrypt, so the root key advances alternately on both sides. Decryption works on copies and
 * commits them only after the MAC and padding have passed.
 */
#include "e2e/ratchet.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "crypto/primitives.hpp"
#include "e2e/pickle.hpp"

namespace tavrin_core::e2e {
namespace {

// These labels and the two seeds below are inputs to the derivations, so both peers must use
// identical values or their keys diverge.
constexpr std::string_view kRootInfo = "OLM_ROOT";
constexpr std::string_view kRatchetInfo = "OLM_RATCHET";
constexpr std::string_view kMessageKeysInfo = "OLM_KEYS";
// Message key and next chain key come from the same chain key and differ only by this seed, so
// holding a message key does not reveal the chain.
constexpr std::uint8_t kMessageKeySeed = 0x01;
constexpr std::uint8_t kChainKeySeed = 0x02;

struct RootStep {
  RootKey root_key;
  ChainKey chain_key;
};

// Bytes 0 to 31 become the new root key and bytes 32 to 63 the chain key; swapping them would
// break agreement with the peer.
RootStep split_root_material(const crypto::SecretArray<64>& material) {
  RootStep step;
  std::copy_n(material.data(), 32, step.root_key.data());
  std::copy_n(material.data() + 32, 32, step.chain_key.data());
  return step;
}

RootStep initial_root(const HandshakeSecret& secret) {
  crypto::SecretArray<64> material;
  crypto::hkdf_sha256({}, secret.span(), crypto::as_bytes(kRootInfo), material.span());
  return split_root_material(material);
}

// The current root key is the HKDF salt and the fresh X25519 result the input, so the new keys
// depend on the earlier history and on the new ratchet key. The old root key is not modified;
// callers store the new one when they are ready to commit.
RootStep advance_root(const RootKey& root_key, const SharedSecret& ratchet_secret) {
  crypto::SecretArray<64> material;
  crypto::hkdf_sha256(root_key.span(), ratchet_secret.span(), crypto::as_bytes(kRatchetInfo),
                      material.span());
  return split_root_material(material);
}

// Leaves the chain where it is, so callers must take the message key first and call advance_chain
// afterwards.
MessageKey message_key_of(const ChainKey& chain_key) {
  const std::uint8_t seed = kMessageKeySeed;
  return crypto::hmac_sha256(chain_key.span(), {&seed, 1});
}

// HMAC cannot be run backwards, so once the old chain key is overwritten, earlier message keys can
// no longer be derived from the chain.
void advance_chain(ChainKey& chain_key) {
  const std::uint8_t seed = kChainKeySeed;
  chain_key = crypto::hmac_sha256(chain_key.span(), {&seed, 1});
}

// AES key, HMAC key and IV of one message.
struct MessageCipherKeys {
  // Bytes 0 to 31 are the AES key, 32 to 63 the HMAC key and 64 to 79 the IV. The IV can be
  // derived instead of sent because each message has its own message key.
  crypto::SecretArray<80> material;
  crypto::ByteView aes_key() const { return material.span().first(32); }
  crypto::ByteView mac_key() const { return material.span().subspan(32, 32); }
  crypto::ByteView iv() const { return material.span().last(16); }
};

MessageCipherKeys cipher_keys_of(const MessageKey& message_key) {
  MessageCipherKeys keys;
  crypto::hkdf_sha256({}, message_key.span(), crypto::as_bytes(kMessageKeysInfo),
                      keys.material.span());
  return keys;
}

RatchetResult decrypt_with_key(const MessageKey& message_key, const NormalMessage& message) {
  const MessageCipherKeys keys = cipher_keys_of(message_key);
  // The MAC is checked before any decryption, so the padding error below can arise only for a
  // message whose MAC was right. With a truncated MAC, only the leading bytes of the computed one
  // are compared.
  const auto mac = crypto::hmac_sha256(keys.mac_key(), message.authenticated_part());
  if (!crypto::constant_time_equal(mac.span().first(message.mac_size()), message.mac()))
    return fail(std::string("bad message MAC"));
  auto plaintext = crypto::aes256_cbc_decrypt(keys.aes_key(), keys.iv(), message.ciphertext);
  if (!plaintext) return fail(std::string("bad message padding"));
  return std::move(*plaintext);
}

void write_chain_key(PickleWriter& out, const ChainKey& key, std::uint32_t index) {
  out.bytes(key.span());
  out.u32(index);
}

}  // namespace

std::uint8_t message_version_byte(SessionVersion version) {
  return version == SessionVersion::V1 ? kTruncatedMacVersion : kFullMacVersion;
}

std::optional<SessionVersion> session_version_of(std::uint8_t message_version_byte) {
  if (message_version_byte == kTruncatedMacVersion) return SessionVersion::V1;
  if (message_version_byte == kFullMacVersion) return SessionVersion::V2;
  return std::nullopt;
}

Ratchet Ratchet::as_alice(const HandshakeSecret& secret, Curve25519KeyPair ratchet_key,
                          SessionVersion version) {
  RootStep step = initial_root(secret);
  Ratchet ratchet;
  ratchet.version_ = version;
  ratchet.root_key_ = step.root_key;
  // The initiator starts with a sending chain only. Its first receiving chain appears when the
  // peer's answer brings a new ratchet key.
  ratchet.sender_ = SenderChain{std::move(ratchet_key), step.chain_key, 0};
  return ratchet;
}

Ratchet Ratchet::as_bob(const HandshakeSecret& secret, const PublicKey& their_ratchet_key,
                        SessionVersion version) {
  RootStep step = initial_root(secret);
  Ratchet ratchet;
  ratchet.version_ = version;
  ratchet.root_key_ = step.root_key;
  // The mirror image of as_alice: the same chain key becomes a receiving chain under the
  // initiator's ratchet key. With no sending chain yet, the first encrypt makes a ratchet key of
  // its own.
  ratchet.receivers_.push_back(ReceiverChain{their_ratchet_key, step.chain_key, 0});
  return ratchet;
}

Bytes Ratchet::encrypt(ByteView plaintext) {
  if (!sender_) {
    // Only a session that has received from its peer lacks a sending chain,
    // and every receiving chain's key was checked to be usable when it arrived.
    Curve25519KeyPair ratchet_key = Curve25519KeyPair::generate();
    // The newest receiving chain is at the back. The peer reaches the same secret in decrypt from
    // its own sending key and the public key sent with this message.
    const auto secret = x25519(ratchet_key, receivers_.back().ratchet_key);
    if (!secret) throw std::logic_error("receiving chain with an unusable ratchet key");
    RootStep step = advance_root(root_key_, *secret);
    root_key_ = step.root_key;
    sender_ = SenderChain{std::move(ratchet_key), step.chain_key, 0};
  }
  // Key and index are taken before the chain moves on, so the index sent is the one the receiver
  // needs to reach the same key. Advancing first would pair index 0 with the key of index 1.
  const MessageKey message_key = message_key_of(sender_->chain_key);
  const std::uint32_t index = sender_->index;
  advance_chain(sender_->chain_key);
  ++sender_->index;

  const MessageCipherKeys keys = cipher_keys_of(message_key);
  const crypto::SecretBytes ciphertext =
      crypto::aes256_cbc_encrypt(keys.aes_key(), keys.iv(), plaintext);
  Bytes message = encode_normal_message_body(
      message_version_byte(version_), sender_->ratchet_key.public_key, index, ciphertext.span());
  // The MAC covers the whole encoded body, including version, ratchet key and index, and is
  // appended last.
  const auto mac = crypto::hmac_sha256(keys.mac_key(), message);
  const std::size_t mac_size = mac_size_for_version(message_version_byte(version_));
  message.insert(message.end(), mac.data(), mac.data() + mac_size);
  return message;
}

RatchetResult Ratchet::decrypt(const NormalMessage& message) {
  // A session only ever accepts its own MAC length, so a full MAC cannot be
  // cut down to the 8-byte form by someone in the middle.
  if (message.version != message_version_byte(version_))
    return fail(std::string("message version does not match the session"));
  // A successful decryption leaves the chain at chain_index + 1, which for the largest value would
  // wrap to 0 and make old indexes look new.
  if (message.chain_index == std::numeric_limits<std::uint32_t>::max())
    return fail(std::string("message index out of range"));

  const auto known = std::find_if(receivers_.begin(), receivers_.end(), [&](const auto& chain) {
    return chain.ratchet_key == message.ratchet_key;
  });
  if (known != receivers_.end()) {
    // The chain has already passed this index and cannot go back, so only a stored key can help.
    if (message.chain_index < known->index) return decrypt_with_skipped_key(message);
    // The chain is advanced on a copy, so a message that fails its MAC cannot move the real one
    // forward.
    ReceiverChain advanced = *known;
    std::vector<SkippedMessageKey> skipped;
    auto plaintext = decrypt_in_chain(advanced, message, skipped);
    if (!plaintext) return plaintext;
    *known = std::move(advanced);
    keep_skipped_keys(std::move(skipped));
    return plaintext;
  }

  // A new chain from the peer: only possible as an answer to our sending chain.
  if (!sender_) return fail(std::string("unknown ratchet key"));
  // The peer made its new ratchet key against our current sending key, so this gives the secret it
  // used for its own root step.
  const auto secret = x25519(sender_->ratchet_key, message.ratchet_key);
  if (!secret) return fail(std::string("unusable ratchet key"));
  RootStep step = advance_root(root_key_, *secret);
  ReceiverChain chain{message.ratchet_key, step.chain_key, 0};
  std::vector<SkippedMessageKey> skipped;
  auto plaintext = decrypt_in_chain(chain, message, skipped);
  if (!plaintext) return plaintext;

  // Everything up to here used locals; from this point the new root key, chain and skipped keys
  // are taken over together.
  root_key_ = step.root_key;
  receivers_.push_back(std::move(chain));
  // One chain was added, so removing the single oldest is enough to return to the limit.
  if (receivers_.size() > kMaxReceiverChains) receivers_.erase(receivers_.begin());
  keep_skipped_keys(std::move(skipped));
  sender_.reset();  // the next message starts a new sending chain
  return plaintext;
}

RatchetResult Ratchet::decrypt_with_skipped_key(const NormalMessage& message) {
  const auto stored = std::find_if(skipped_.begin(), skipped_.end(), [&](const auto& entry) {
    return entry.index == message.chain_index && entry.ratchet_key == message.ratchet_key;
  });
  if (stored == skipped_.end()) return fail(std::string("message key already used or discarded"));
  auto plaintext = decrypt_with_key(stored->key, message);
  // The key is erased only after success: a damaged copy leaves it for the real message, while a
  // repeat of a decrypted message finds none.
  if (plaintext) skipped_.erase(stored);
  return plaintext;
}

RatchetResult Ratchet::decrypt_in_chain(ReceiverChain& chain, const NormalMessage& message,
                                        std::vector<SkippedMessageKey>& skipped) const {
  // Cannot wrap: decrypt sends lower indexes of a known chain to the skipped keys, and a new chain
  // starts at 0. With the chain at 3 and a message at 5, the gap is 2: keys 3 and 4 are set aside,
  // key 5 decrypts and the chain ends at 6.
  const std::uint32_t gap = message.chain_index - chain.index;
  // Bounds the HMAC work one message can cause, since this loop runs before the MAC can be
  // checked. On a new chain, index 2000 is still accepted and 2001 is not.
  if (gap > kMaxMessageGap) return fail(std::string("message index too far ahead"));
  for (std::uint32_t i = 0; i < gap; ++i) {
    // Keys older than the store keeps would be dropped at once; skip computing them.
    if (gap - i <= kMaxSkippedMessageKeys)
      skipped.push_back({chain.ratchet_key, chain.index, message_key_of(chain.chain_key)});
    advance_chain(chain.chain_key);
    ++chain.index;
  }
  const MessageKey message_key = message_key_of(chain.chain_key);
  auto plaintext = decrypt_with_key(message_key, message);
  if (!plaintext) return plaintext;
  advance_chain(chain.chain_key);
  ++chain.index;
  return plaintext;
}

void Ratchet::keep_skipped_keys(std::vector<SkippedMessageKey>&& keys) {
  for (auto& key : keys) skipped_.push_back(std::move(key));
  // New keys go to the back and the surplus leaves from the front: 38 stored plus 5 new make 43,
  // so the 3 oldest are dropped.
  if (skipped_.size() > kMaxSkippedMessageKeys)
    skipped_.erase(
        skipped_.begin(),
        skipped_.begin() + static_cast<std::ptrdiff_t>(skipped_.size() - kMaxSkippedMessageKeys));
}

void Ratchet::write(PickleWriter& out) const {
  out.u8(static_cast<std::uint8_t>(version_));
  out.bytes(root_key_.span());
  out.u8(sender_ ? 1 : 0);
  if (sender_) {
    out.bytes(sender_->ratchet_key.public_key);
    out.bytes(sender_->ratchet_key.private_key.span());
    write_chain_key(out, sender_->chain_key, sender_->index);
  }
  // The limits of 5 chains and 40 skipped keys keep both counts within one byte.
  out.u8(static_cast<std::uint8_t>(receivers_.size()));
  for (const auto& chain : receivers_) {
    out.bytes(chain.ratchet_key);
    write_chain_key(out, chain.chain_key, chain.index);
  }
  out.u8(static_cast<std::uint8_t>(skipped_.size()));
  for (const auto& entry : skipped_) {
    out.bytes(entry.ratchet_key);
    out.u32(entry.index);
    out.bytes(entry.key.span());
  }
}

// Reads the fields in exactly the order of write. Counts are checked against the limits before
// their entries are read, and a missing or invalid field rejects the whole ratchet.
std::optional<Ratchet> Ratchet::read(PickleReader& in) {
  Ratchet ratchet;
  const auto version = in.u8();
  if (!version || (*version != 1 && *version != 2)) return std::nullopt;
  ratchet.version_ = static_cast<SessionVersion>(*version);
  if (!in.bytes(ratchet.root_key_.span())) return std::nullopt;

  const auto has_sender = in.flag();
  if (!has_sender) return std::nullopt;
  if (*has_sender) {
    SenderChain chain;
    const bool keys_read = in.bytes(chain.ratchet_key.public_key) &&
                           in.bytes(chain.ratchet_key.private_key.span()) &&
                           in.bytes(chain.chain_key.span());
    const auto index = in.u32();
    if (!keys_read || !index) return std::nullopt;
    chain.index = *index;
    ratchet.sender_ = std::move(chain);
  }

  const auto receivers = in.u8();
  if (!receivers || *receivers > kMaxReceiverChains) return std::nullopt;
  for (std::uint8_t i = 0; i < *receivers; ++i) {
    ReceiverChain chain;
    const bool keys_read = in.bytes(chain.ratchet_key) && in.bytes(chain.chain_key.span());
    const auto index = in.u32();
    if (!keys_read || !index) return std::nullopt;
    chain.index = *index;
    ratchet.receivers_.push_back(std::move(chain));
  }
  // Either chain must exist, or the ratchet could neither send nor receive.
  if (!ratchet.sender_ && ratchet.receivers_.empty()) return std::nullopt;

  const auto skipped = in.u8();
  if (!skipped || *skipped > kMaxSkippedMessageKeys) return std::nullopt;
  for (std::uint8_t i = 0; i < *skipped; ++i) {
    SkippedMessageKey entry;
    const bool key_read = in.bytes(entry.ratchet_key);
    const auto index = in.u32();
    if (!key_read || !index || !in.bytes(entry.key.span())) return std::nullopt;
    entry.index = *index;
    ratchet.skipped_.push_back(std::move(entry));
  }
  return ratchet;
}

}  // namespace tavrin_core::e2e
