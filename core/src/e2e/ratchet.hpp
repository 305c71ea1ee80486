#pragma once
// The Olm Double Ratchet: a root key, one sending chain, a few receiving
// chains and a bounded store of skipped message keys.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "crypto/secure_buffer.hpp"
#include "e2e/olm_keys.hpp"
#include "e2e/olm_message.hpp"
#include "result.hpp"

namespace tavrin_core::e2e {

class PickleWriter;
class PickleReader;

// Session configuration: version 1 truncates MACs to 8 bytes (version byte 3),
// version 2 writes them in full (version byte 4).
enum class SessionVersion : std::uint8_t { V1 = 1, V2 = 2 };

std::uint8_t message_version_byte(SessionVersion version);
std::optional<SessionVersion> session_version_of(std::uint8_t message_version_byte);

// Bounds on what a peer can make us store or compute.
inline constexpr std::size_t kMaxReceiverChains = 5;
inline constexpr std::size_t kMaxSkippedMessageKeys = 40;
inline constexpr std::uint32_t kMaxMessageGap = 2000;

using ChainKey = crypto::SecretArray<32>;
using RootKey = crypto::SecretArray<32>;
using MessageKey = crypto::SecretArray<32>;
// The three X25519 results of the session handshake, in protocol order.
using HandshakeSecret = crypto::SecretArray<96>;

struct SenderChain {
  Curve25519KeyPair ratchet_key;
  ChainKey chain_key;
  std::uint32_t index = 0;
};

struct ReceiverChain {
  PublicKey ratchet_key{};
  ChainKey chain_key;
  std::uint32_t index = 0;
};

struct SkippedMessageKey {
  PublicKey ratchet_key{};
  std::uint32_t index = 0;
  MessageKey key;
};

// A decryption failure; the text is the ratchet's own description, free of secrets.
using RatchetResult = Result<crypto::SecretBytes, std::string>;

class Ratchet {
 public:
  static Ratchet as_alice(const HandshakeSecret& secret, Curve25519KeyPair ratchet_key,
                          SessionVersion version);
  static Ratchet as_bob(const HandshakeSecret& secret, const PublicKey& their_ratchet_key,
                        SessionVersion version);

  SessionVersion version() const { return version_; }

  // The complete normal message, MAC included.
  Bytes encrypt(ByteView plaintext);
  // On failure the ratchet is unchanged.
  RatchetResult decrypt(const NormalMessage& message);

  void write(PickleWriter& out) const;
  static std::optional<Ratchet> read(PickleReader& in);

 private:
  Ratchet() = default;
  RatchetResult decrypt_with_skipped_key(const NormalMessage& message);
  RatchetResult decrypt_in_chain(ReceiverChain& chain, const NormalMessage& message,
                                 std::vector<SkippedMessageKey>& skipped) const;
  void keep_skipped_keys(std::vector<SkippedMessageKey>&& keys);

  SessionVersion version_ = SessionVersion::V2;
  RootKey root_key_;
  std::optional<SenderChain> sender_;
  std::vector<ReceiverChain> receivers_;    // oldest first
  std::vector<SkippedMessageKey> skipped_;  // oldest first
};

}  // namespace tavrin_core::e2e
