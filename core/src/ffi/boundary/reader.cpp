/*
 * Decodes big-endian values by moving one offset through a borrowed span. Each read goes through
 * take, which checks the bytes left and advances first, so the readers then look back from the new
 * offset. A failure is recorded once and makes later reads yield zero or empty values, which lets
 * callers decode a whole value and test failed() at the end. Nested texts also pass through
 * utf8_error.
 */
#include "ffi/boundary/reader.hpp"

#include <string>

namespace tavrin_core::ffi {
namespace {

bool continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// Allowed range of the second byte after a lead byte (the first byte rules
// out overlong forms, surrogates and values above U+10FFFF).
struct SecondByte {
  std::uint8_t low = 0x80, high = 0xBF;
};

// For example, ED A0 80 would encode the surrogate U+D800, so after ED the second byte stops at
// 9F.
SecondByte second_byte_range(std::uint8_t lead) {
  switch (lead) {
    case 0xE0: return {0xA0, 0xBF};
    case 0xED: return {0x80, 0x9F};
    case 0xF0: return {0x90, 0xBF};
    case 0xF4: return {0x80, 0x8F};
    default: return {};
  }
}

// Returns 0 for bytes that cannot start a sequence: continuation bytes 80 to BF, C0 and C1, which
// only begin overlong forms, and F5 upwards.
std::size_t sequence_width(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::string utf8_error(std::span<const std::uint8_t> bytes) {
  const auto invalid = [](std::size_t length, std::size_t index) {
    return "invalid utf-8 sequence of " + std::to_string(length) + " bytes from index " +
           std::to_string(index);
  };
  const auto incomplete = [](std::size_t index) {
    return "incomplete utf-8 byte sequence from index " + std::to_string(index);
  };
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t lead = bytes[i];
    const std::size_t width = sequence_width(lead);
    if (width == 0) return invalid(1, i);
    if (width == 1) {
      ++i;
      continue;
    }
    // Each following byte is checked as soon as it is needed; running out
    // of bytes first makes the sequence incomplete rather than invalid.
    for (std::size_t k = 1; k < width; ++k) {
      if (i + k >= bytes.size()) return incomplete(i);
      const std::uint8_t byte = bytes[i + k];
      const bool ok =
          k == 1 ? byte >= second_byte_range(lead).low && byte <= second_byte_range(lead).high
                 : continuation(byte);
      // k counts the bytes accepted so far, lead included. E2 82 41 fails at k = 2 and reports 2
      // bytes from index 0, whereas E2 82 alone is incomplete from index 0.
      if (!ok) return invalid(k, i);
    }
    i += width;
  }
  return {};
}

void Reader::fail(std::string reason) {
  // Keeps the first reason, as later failures are usually consequences of it.
  if (failed_) return;
  failed_ = true;
  reason_ = std::move(reason);
}

bool Reader::take(std::size_t count) {
  if (failed_) return false;
  // Compares with the bytes left instead of adding count to the offset, so a huge count cannot
  // overflow.
  if (remaining() < count) {
    fail("not enough bytes remaining in buffer (" + std::to_string(remaining()) + " < " +
         std::to_string(count) + ")");
    return false;
  }
  offset_ += count;
  return true;
}

bool Reader::read_bool() {
  const auto byte = read_int<std::uint8_t>();
  if (byte > 1) fail("unexpected byte for Boolean");
  return byte == 1;
}

bool Reader::read_tag() {
  const auto tag = read_int<std::uint8_t>();
  if (tag > 1) fail("unexpected tag byte for Option");
  return tag == 1 && !failed_;
}

std::size_t Reader::read_count() {
  const auto count = read_int<std::int32_t>();
  // The wire count is a signed 32-bit value: FF FF FF FF reads as -1 and is refused before it
  // could become a huge size.
  if (count < 0) {
    fail("out of range integral type conversion attempted");
    return 0;
  }
  return static_cast<std::size_t>(count);
}

std::string Reader::read_text() {
  const std::size_t length = read_count();
  // After a failed count, length is 0 but take still returns false, because the failure sticks.
  if (!take(length)) return {};
  const auto bytes = bytes_.subspan(offset_ - length, length);
  if (auto error = utf8_error(bytes); !error.empty()) {
    fail(std::move(error));
    return {};
  }
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<std::uint8_t> Reader::read_bytes() {
  const auto bytes = read_bytes_view();
  return {bytes.begin(), bytes.end()};
}

std::span<const std::uint8_t> Reader::read_bytes_view() {
  const std::size_t length = read_count();
  if (failed_) return {};
  // Read as a list of single bytes: a short string fails at its first
  // missing byte.
  if (remaining() < length) {
    // Jumping to the end makes take(1) report "0 < 1" whatever the length. With 5 announced and 3
    // left, read_text would report "3 < 5" instead.
    offset_ = bytes_.size();
    take(1);
    return {};
  }
  offset_ += length;
  return bytes_.subspan(offset_ - length, length);
}

// Catches input longer than its value: three unread bytes fail with count 3.
void Reader::expect_end() {
  if (!failed_ && remaining() != 0)
    fail("junk data left in buffer after lifting (count: " + std::to_string(remaining()) + ")");
}

}  // namespace tavrin_core::ffi
