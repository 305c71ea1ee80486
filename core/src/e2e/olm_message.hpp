#pragma once
// The Olm wire encoding: normal messages (version byte, key-value payload,
// MAC) and pre-key messages (version byte, key-value payload with the keys
// that open a session and an embedded normal message).
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "e2e/olm_keys.hpp"

namespace tavrin_core::e2e {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// Largest Olm message accepted from the wire; the encrypted chat sends files
// of up to 3.4 MB inside messages, so this leaves room for their encodings.
inline constexpr std::size_t kMaxMessageBytes = 16U * 1024U * 1024U;

// Version byte of a normal message: 3 with an 8-byte MAC, 4 with the full 32 bytes.
inline constexpr std::uint8_t kTruncatedMacVersion = 3;
inline constexpr std::uint8_t kFullMacVersion = 4;
inline constexpr std::uint8_t kPreKeyVersion = 3;
inline constexpr std::size_t kTruncatedMacSize = 8;
inline constexpr std::size_t kFullMacSize = 32;

struct NormalMessage {
  std::uint8_t version = kFullMacVersion;
  PublicKey ratchet_key{};
  std::uint32_t chain_index = 0;
  Bytes ciphertext;
  Bytes encoded;  // the whole message, MAC included

  std::size_t mac_size() const;
  ByteView authenticated_part() const;  // everything before the MAC
  ByteView mac() const;
};

struct PreKeyMessage {
  PublicKey one_time_key{};
  PublicKey base_key{};
  PublicKey identity_key{};
  NormalMessage message;
  Bytes encoded;
};

enum class MessageType : std::uint8_t { PreKey = 0, Normal = 1 };

// One decoded Olm message of either type.
struct OlmMessage {
  std::variant<PreKeyMessage, NormalMessage> content;

  MessageType type() const;
  const Bytes& encoded() const;
};

std::size_t mac_size_for_version(std::uint8_t version);

// Absent for anything that is not a complete, well-formed message of that type.
std::optional<NormalMessage> decode_normal_message(ByteView bytes);
std::optional<PreKeyMessage> decode_prekey_message(ByteView bytes);

// The normal message up to (without) its MAC.
Bytes encode_normal_message_body(std::uint8_t version, const PublicKey& ratchet_key,
                                 std::uint32_t chain_index, ByteView ciphertext);
Bytes encode_prekey_message(const PublicKey& one_time_key, const PublicKey& base_key,
                            const PublicKey& identity_key, ByteView inner_message);

}  // namespace tavrin_core::e2e
