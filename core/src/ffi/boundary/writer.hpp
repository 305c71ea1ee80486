#pragma once
// Appends values in the boundary's byte encoding (big-endian, no alignment)
// to memory that becomes the result buffer without a final copy.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>
#include <type_traits>

#include "ffi/boundary/buffers.hpp"

namespace tavrin_core::ffi {

class Writer {
 public:
  Writer() = default;
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer() { std::free(data_); }

  template <class T>
  requires std::is_integral_v<T>
  void write_int(T value) {
    using U = std::make_unsigned_t<T>;
    auto bits = static_cast<U>(value);
    std::uint8_t* out = grow(sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i)
      out[i] = static_cast<std::uint8_t>(bits >> (8 * (sizeof(T) - 1 - i)));
  }
  void write_bool(bool value) { write_int<std::uint8_t>(value ? 1 : 0); }
  void write_f32(float value) { write_int(std::bit_cast<std::uint32_t>(value)); }
  void write_f64(double value) { write_int(std::bit_cast<std::uint64_t>(value)); }

  // Lengths and counts are int32 on the wire; a longer value cannot cross.
  void write_count(std::size_t count) {
    if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
      throw InternalFailure("value too long for the call boundary");
    write_int(static_cast<std::int32_t>(count));
  }
  void write_raw(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    std::memcpy(grow(bytes.size()), bytes.data(), bytes.size());
  }
  void write_text(std::string_view text) {
    write_count(text.size());
    write_raw(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }

  // Hands the bytes over as a buffer; the writer is empty afterwards.
  KoreBuffer finish() {
    KoreBuffer buffer{capacity_, size_, data_};
    if (data_ == nullptr) buffer = empty_buffer();
    data_ = nullptr;
    size_ = capacity_ = 0;
    return buffer;
  }

 private:
  std::uint8_t* grow(std::size_t extra) {
    if (capacity_ - size_ < extra) {
      std::size_t capacity = capacity_ < 64 ? 64 : capacity_ * 2;
      while (capacity - size_ < extra) capacity *= 2;
      void* data = std::realloc(data_, capacity);
      if (data == nullptr) throw std::bad_alloc();
      data_ = static_cast<std::uint8_t*>(data);
      capacity_ = capacity;
    }
    std::uint8_t* out = data_ + size_;
    size_ += extra;
    return out;
  }

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace tavrin_core::ffi
