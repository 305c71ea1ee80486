/*
 * Seals serialised state into text and opens it again, and supplies the field reader and writer
 * used for the body. Sealing draws a random salt, derives key and nonce from it and the pickle
 * key, encrypts, and encodes header and ciphertext together. Opening repeats the derivation with
 * the salt found in the header. Reader calls must follow the order of the writer calls, because
 * fields carry no tags or lengths.
 */
#include "e2e/pickle.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "base64.hpp"

namespace tavrin_core::e2e {
namespace {

constexpr std::uint8_t kFormat = 1;
constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kHeaderSize = 2 + kSaltSize;
constexpr std::string_view kKdfInfo = "tavrin olm pickle";

struct SealKeys {
  // One HKDF output holds both values: the AES key at the front, the GCM nonce at the end.
  crypto::SecretArray<crypto::kAesKeySize + crypto::kGcmNonceSize> material;
  crypto::ByteView key() const { return material.span().first(crypto::kAesKeySize); }
  crypto::ByteView nonce() const { return material.span().last(crypto::kGcmNonceSize); }
};

// A fresh salt per pickle gives a fresh key and nonce, so GCM never sees a
// nonce twice under one key however often the same pickle key is used.
SealKeys derive_seal_keys(crypto::ByteView salt, PickleKey key) {
  SealKeys keys;
  crypto::hkdf_sha256(salt, key, crypto::as_bytes(kKdfInfo), keys.material.span());
  return keys;
}

}  // namespace

std::string seal_pickle(PickleKind kind, std::span<const std::uint8_t> body, PickleKey key) {
  std::array<std::uint8_t, kHeaderSize> header{};
  header[0] = kFormat;
  header[1] = static_cast<std::uint8_t>(kind);
  crypto::random_fill(std::span(header).subspan(2));
  const SealKeys keys = derive_seal_keys(std::span(header).subspan(2), key);
  // Only format and kind are associated data. The salt needs no such cover, since a changed salt
  // derives another key and the tag check fails.
  auto sealed = crypto::aes256_gcm_seal(keys.key(), keys.nonce(), std::span(header).first(2), body);
  if (!sealed) throw std::runtime_error("pickle sealing failed");
  crypto::Bytes out(header.begin(), header.end());
  out.insert(out.end(), sealed->begin(), sealed->end());
  return base64::encode(out, base64::Form::StandardUnpadded);
}

std::optional<crypto::SecretBytes> open_pickle(PickleKind kind, std::string_view text,
                                               PickleKey key) {
  if (text.size() > kMaxPickleTextSize) return std::nullopt;
  const auto bytes = base64::decode(text, base64::Form::StandardUnpadded);
  // The shortest valid input is 18 header bytes plus the tag, which is an empty body. The check
  // also keeps the subspan calls below in range.
  if (!bytes || bytes->size() < kHeaderSize + crypto::kGcmTagSize) return std::nullopt;
  if ((*bytes)[0] != kFormat || (*bytes)[1] != static_cast<std::uint8_t>(kind)) return std::nullopt;
  const crypto::ByteView all(*bytes);
  const SealKeys keys = derive_seal_keys(all.subspan(2, kSaltSize), key);
  return crypto::aes256_gcm_open(keys.key(), keys.nonce(), all.first(2), all.subspan(kHeaderSize));
}

void PickleWriter::u32(std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) u8(static_cast<std::uint8_t>(value >> shift));
}

void PickleWriter::u64(std::uint64_t value) {
  for (int shift = 56; shift >= 0; shift -= 8) u8(static_cast<std::uint8_t>(value >> shift));
}

std::optional<std::uint8_t> PickleReader::u8() {
  if (pos_ >= bytes_.size()) return std::nullopt;
  return bytes_[pos_++];
}

// Shifts in the high byte first, so 00 00 01 02 reads as 258. If the input ends midway, the bytes
// already taken stay consumed, so callers should give up on the whole body.
std::optional<std::uint32_t> PickleReader::u32() {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const auto byte = u8();
    if (!byte) return std::nullopt;
    value = (value << 8) | *byte;
  }
  return value;
}

std::optional<std::uint64_t> PickleReader::u64() {
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) {
    const auto byte = u8();
    if (!byte) return std::nullopt;
    value = (value << 8) | *byte;
  }
  return value;
}

std::optional<bool> PickleReader::flag() {
  // Only 0 and 1 are accepted, so each flag has a single encoding.
  const auto byte = u8();
  if (!byte || *byte > 1) return std::nullopt;
  return *byte == 1;
}

bool PickleReader::bytes(std::span<std::uint8_t> out) {
  // pos_ never exceeds the size, so the subtraction cannot wrap. On failure nothing is copied and
  // the position stays.
  if (out.size() > bytes_.size() - pos_) return false;
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_), out.size(), out.begin());
  pos_ += out.size();
  return true;
}

}  // namespace tavrin_core::e2e
