/*
 * Reads and writes Olm messages as a version byte followed by tagged fields. Decoding runs
 * for_each_field over the payload and hands each field to a lambda that fills the message by tag;
 * a pre-key message then passes its embedded bytes to decode_normal_message. Encoding appends the
 * fields in a fixed order and leaves adding a normal message's MAC to the caller. No MAC is
 * verified here: decoding only checks structure and keeps the received bytes, so that
 * authenticated_part and mac can split them for a later check.
 */
#include "e2e/olm_message.hpp"

#include <limits>

namespace tavrin_core::e2e {
namespace {

// Field tags: (field number << 3) | wire type; 0 = integer, 2 = string.
constexpr std::uint8_t kRatchetKeyTag = 0x0A;
// Field 2 as an integer: (2 << 3) | 0 is 0x10. The ciphertext is field 4 as a string: (4 << 3) | 2
// is 0x22.
constexpr std::uint8_t kChainIndexTag = 0x10;
constexpr std::uint8_t kCiphertextTag = 0x22;
// Pre-key messages number their fields separately, so 0x0A means the one-time key there and the
// ratchet key in a normal message.
constexpr std::uint8_t kOneTimeKeyTag = 0x0A;
constexpr std::uint8_t kBaseKeyTag = 0x12;
constexpr std::uint8_t kIdentityKeyTag = 0x1A;
constexpr std::uint8_t kMessageTag = 0x22;
constexpr unsigned kWireInteger = 0;
constexpr unsigned kWireString = 2;
// Ten groups of 7 bits make 70, the fewest that cover a 64-bit value.
constexpr std::size_t kMaxVarintBytes = 10;

// Writes 7 bits per byte, lowest group first, with the top bit set on all but the last byte: 300
// becomes 0xAC 0x02.
void put_varint(Bytes& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(value));
}

void put_string(Bytes& out, std::uint8_t tag, ByteView value) {
  out.push_back(tag);
  put_varint(out, value.size());
  out.insert(out.end(), value.begin(), value.end());
}

// A cursor over bytes it does not own; strings it returns are views into the same buffer, which
// must outlive them. After a failed read the position is not restored, so callers stop there.
class FieldReader {
 public:
  explicit FieldReader(ByteView bytes) : bytes_(bytes) {}
  bool at_end() const { return pos_ == bytes_.size(); }

  std::optional<std::uint64_t> varint() {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < kMaxVarintBytes && pos_ < bytes_.size(); ++i) {
      const std::uint8_t byte = bytes_[pos_++];
      const std::uint64_t part = byte & 0x7FU;
      // The tenth byte is shifted by 63, so only its lowest bit fits into the value.
      if (i == kMaxVarintBytes - 1 && part > 1) return std::nullopt;  // beyond 64 bits
      value |= part << (7 * i);
      if ((byte & 0x80U) == 0) return value;
    }
    // Reached when the input ends in mid-number or the tenth byte still announces another.
    return std::nullopt;
  }

  std::optional<ByteView> string() {
    const auto length = varint();
    // Comparing with the bytes left, instead of adding the length to pos_, keeps a huge length
    // from wrapping around and passing.
    if (!length || *length > bytes_.size() - pos_) return std::nullopt;
    const ByteView value = bytes_.subspan(pos_, static_cast<std::size_t>(*length));
    pos_ += static_cast<std::size_t>(*length);
    return value;
  }

 private:
  ByteView bytes_;
  std::size_t pos_ = 0;
};

// Only the member matching the wire type is filled; the other keeps its default, so an integer
// field has an empty string.
struct Field {
  std::uint64_t tag = 0;
  std::uint64_t integer = 0;
  ByteView string;
};

// Walks the payload; fields of unknown number are skipped like the reference
// decoder does, unknown wire types end the walk as malformed.
template <class OnField>
bool for_each_field(ByteView payload, OnField on_field) {
  FieldReader reader(payload);
  while (!reader.at_end()) {
    Field field;
    const auto tag = reader.varint();
    if (!tag) return false;
    field.tag = *tag;
    // The low three bits give the wire type, but callbacks compare the whole tag. A known field
    // number with the other wire type therefore matches no constant and is skipped.
    if ((*tag & 7U) == kWireInteger) {
      const auto value = reader.varint();
      if (!value) return false;
      field.integer = *value;
    } else if ((*tag & 7U) == kWireString) {
      const auto value = reader.string();
      if (!value) return false;
      field.string = *value;
    } else {
      return false;
    }
    on_field(field);
  }
  return true;
}

bool copy_key(ByteView from, PublicKey& to) {
  if (from.size() != kKeySize) return false;
  std::copy(from.begin(), from.end(), to.begin());
  return true;
}

}  // namespace

std::size_t mac_size_for_version(std::uint8_t version) {
  if (version == kTruncatedMacVersion) return kTruncatedMacSize;
  if (version == kFullMacVersion) return kFullMacSize;
  // Zero marks an unsupported version; decode_normal_message relies on this to refuse it.
  return 0;
}

std::size_t NormalMessage::mac_size() const { return mac_size_for_version(version); }
// Needs encoded to hold at least mac_size() bytes, or the subtraction wraps. Decoding guarantees
// that; code filling a NormalMessage by hand must keep version and encoded in step.
ByteView NormalMessage::authenticated_part() const {
  return ByteView(encoded).first(encoded.size() - mac_size());
}
ByteView NormalMessage::mac() const { return ByteView(encoded).last(mac_size()); }

MessageType OlmMessage::type() const {
  return std::holds_alternative<PreKeyMessage>(content) ? MessageType::PreKey : MessageType::Normal;
}

const Bytes& OlmMessage::encoded() const {
  // The explicit return type keeps this a reference; a deduced one would copy the bytes and return
  // a dangling reference.
  return std::visit([](const auto& message) -> const Bytes& { return message.encoded; }, content);
}

std::optional<NormalMessage> decode_normal_message(ByteView bytes) {
  if (bytes.empty() || bytes.size() > kMaxMessageBytes) return std::nullopt;
  NormalMessage message;
  message.version = bytes[0];
  const std::size_t mac_size = mac_size_for_version(message.version);
  // Guarantees that the payload length computed below cannot go negative: with an 8-byte MAC the
  // message needs at least 9 bytes.
  if (mac_size == 0 || bytes.size() < 1 + mac_size) return std::nullopt;

  // When a field is repeated the last one wins, but well_formed stays false once a key or index
  // was bad, so a good repeat cannot hide it.
  bool has_key = false, has_index = false, has_ciphertext = false, well_formed = true;
  ByteView ciphertext;
  const bool parsed =
      for_each_field(bytes.subspan(1, bytes.size() - 1 - mac_size), [&](const Field& field) {
        if (field.tag == kRatchetKeyTag) {
          has_key = copy_key(field.string, message.ratchet_key);
          well_formed = well_formed && has_key;
        } else if (field.tag == kChainIndexTag) {
          // A larger index would be cut to 32 bits by the cast below; clearing well_formed
          // discards the message instead.
          has_index = field.integer <= std::numeric_limits<std::uint32_t>::max();
          well_formed = well_formed && has_index;
          message.chain_index = static_cast<std::uint32_t>(field.integer);
        } else if (field.tag == kCiphertextTag) {
          has_ciphertext = true;
          ciphertext = field.string;
        }
      });
  if (!parsed || !well_formed || !has_key || !has_index || !has_ciphertext || ciphertext.empty())
    return std::nullopt;
  message.ciphertext.assign(ciphertext.begin(), ciphertext.end());
  // The exact received bytes are kept because the MAC covers them; encoding the fields again would
  // lose skipped ones and could change their order.
  message.encoded.assign(bytes.begin(), bytes.end());
  return message;
}

std::optional<PreKeyMessage> decode_prekey_message(ByteView bytes) {
  if (bytes.empty() || bytes.size() > kMaxMessageBytes || bytes[0] != kPreKeyVersion)
    return std::nullopt;
  PreKeyMessage message;
  bool has_otk = false, has_base = false, has_identity = false, well_formed = true;
  ByteView inner;
  bool has_inner = false;
  const bool parsed = for_each_field(bytes.subspan(1), [&](const Field& field) {
    if (field.tag == kOneTimeKeyTag) {
      has_otk = copy_key(field.string, message.one_time_key);
      well_formed = well_formed && has_otk;
    } else if (field.tag == kBaseKeyTag) {
      has_base = copy_key(field.string, message.base_key);
      well_formed = well_formed && has_base;
    } else if (field.tag == kIdentityKeyTag) {
      has_identity = copy_key(field.string, message.identity_key);
      well_formed = well_formed && has_identity;
    } else if (field.tag == kMessageTag) {
      has_inner = true;
      inner = field.string;
    }
  });
  if (!parsed || !well_formed || !has_otk || !has_base || !has_identity || !has_inner)
    return std::nullopt;
  // Parsed after the walk, with its own version byte, so the inner message may use either MAC
  // size. An empty or malformed inner message fails the whole decode.
  auto decoded_inner = decode_normal_message(inner);
  if (!decoded_inner) return std::nullopt;
  message.message = std::move(*decoded_inner);
  message.encoded.assign(bytes.begin(), bytes.end());
  return message;
}

Bytes encode_normal_message_body(std::uint8_t version, const PublicKey& ratchet_key,
                                 std::uint32_t chain_index, ByteView ciphertext) {
  Bytes out;
  // Upper bound for the usual sizes: tag and length take 2 bytes for the key, and 6 allows a tag
  // plus a 5-byte varint. Room for the larger MAC lets the caller append it without reallocating.
  out.reserve(1 + 2 + kKeySize + 6 + 6 + ciphertext.size() + kFullMacSize);
  out.push_back(version);
  put_string(out, kRatchetKeyTag, ratchet_key);
  out.push_back(kChainIndexTag);
  put_varint(out, chain_index);
  put_string(out, kCiphertextTag, ciphertext);
  return out;
}

Bytes encode_prekey_message(const PublicKey& one_time_key, const PublicKey& base_key,
                            const PublicKey& identity_key, ByteView inner_message) {
  Bytes out;
  // Each key takes 34 bytes: tag, length and 32 bytes of key.
  out.reserve(1 + 3 * (2 + kKeySize) + 6 + inner_message.size());
  out.push_back(kPreKeyVersion);
  put_string(out, kOneTimeKeyTag, one_time_key);
  put_string(out, kBaseKeyTag, base_key);
  put_string(out, kIdentityKeyTag, identity_key);
  put_string(out, kMessageTag, inner_message);
  return out;
}

}  // namespace tavrin_core::e2e
