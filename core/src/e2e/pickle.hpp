#pragma once
// Pickles: an account or session serialised, then sealed with AES-256-GCM
// under a key derived from the caller's 32-byte pickle key and a fresh salt.
//
// Text: unpadded standard base64 of
//   format (1 byte, 1) | kind ("A" account, "S" session) | salt (16) | ciphertext | tag (16)
// with format and kind as associated data, so an account pickle never opens
// as a session and any changed character fails authentication.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "crypto/primitives.hpp"
#include "crypto/secure_buffer.hpp"

namespace tavrin_core::e2e {

inline constexpr std::size_t kPickleKeySize = 32;
using PickleKey = std::span<const std::uint8_t, kPickleKeySize>;

enum class PickleKind : std::uint8_t { Account = 'A', Session = 'S' };

// Longest pickle text read; far above what the bounded state can produce.
inline constexpr std::size_t kMaxPickleTextSize = 1U << 20;

std::string seal_pickle(PickleKind kind, std::span<const std::uint8_t> body, PickleKey key);
std::optional<crypto::SecretBytes> open_pickle(PickleKind kind, std::string_view text,
                                               PickleKey key);

// Big-endian fixed-width fields; the buffer wipes itself.
class PickleWriter {
 public:
  void u8(std::uint8_t value) { bytes_.push_back(value); }
  void u32(std::uint32_t value);
  void u64(std::uint64_t value);
  void bytes(std::span<const std::uint8_t> value) {
    bytes_.insert(bytes_.end(), value.begin(), value.end());
  }
  std::span<const std::uint8_t> view() const { return bytes_; }

 private:
  crypto::SecretVector bytes_;
};

class PickleReader {
 public:
  explicit PickleReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::optional<std::uint8_t> u8();
  std::optional<std::uint32_t> u32();
  std::optional<std::uint64_t> u64();
  std::optional<bool> flag();
  bool bytes(std::span<std::uint8_t> out);
  bool at_end() const { return pos_ == bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

}  // namespace tavrin_core::e2e
