#pragma once
// Reads values in the boundary's byte encoding from an argument buffer. The
// first failure sticks: later reads return zero values without touching the
// bytes, and reason() tells what went wrong, in the texts the application
// receives after "Failed to convert arg '…': ".
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace tavrin_core::ffi {

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool failed() const { return failed_; }
  const std::string& reason() const { return reason_; }
  std::size_t remaining() const { return bytes_.size() - offset_; }
  void fail(std::string reason);

  template <class T>
  requires std::is_integral_v<T> T read_int() {
    if (!take(sizeof(T))) return 0;
    std::make_unsigned_t<T> bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
      bits = (bits << 8) | bytes_[offset_ - sizeof(T) + i];
    return static_cast<T>(bits);
  }
  float read_f32() { return std::bit_cast<float>(read_int<std::uint32_t>()); }
  double read_f64() { return std::bit_cast<double>(read_int<std::uint64_t>()); }
  bool read_bool();
  // The tag of an optional: true when a value follows.
  bool read_tag();
  // A length or item count; negative counts fail.
  std::size_t read_count();
  // A nested text: count, then UTF-8 bytes that must be valid.
  std::string read_text();
  std::vector<std::uint8_t> read_bytes();
  // A byte string as a view of the bytes being read (valid as long as they are).
  std::span<const std::uint8_t> read_bytes_view();

  // After the top-level value: nothing may be left.
  void expect_end();

 private:
  bool take(std::size_t count);

  std::span<const std::uint8_t> bytes_;
  std::size_t offset_ = 0;
  bool failed_ = false;
  std::string reason_;
};

// The reason a strict UTF-8 validator gives for these bytes, or "" when they
// are valid: "invalid utf-8 sequence of N bytes from index I" or
// "incomplete utf-8 byte sequence from index I".
std::string utf8_error(std::span<const std::uint8_t> bytes);

}  // namespace tavrin_core::ffi
