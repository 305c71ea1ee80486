#pragma once
// Helpers of the boundary tests: core buffers from literal bytes and back.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "binding/kore_buffer.hpp"
#include "xbind/tavrin_core_entries.h"

namespace tavrin_test {

using Bytes = std::vector<std::uint8_t>;

inline KoreCallStatus fresh_status() { return KoreCallStatus{0, KoreBuffer{0, 0, nullptr}}; }

// A core buffer holding these bytes, made by the core's own entry.
inline KoreBuffer core_buffer(const Bytes& bytes) {
  KoreCallStatus status = fresh_status();
  const ForeignBytes foreign{static_cast<std::int32_t>(bytes.size()), bytes.data()};
  return ffi_tavrin_core_korebuffer_from_bytes(foreign, &status);
}

inline KoreBuffer core_buffer(std::string_view text) {
  return core_buffer(Bytes(text.begin(), text.end()));
}

// The buffer's bytes; the buffer is released.
inline Bytes take_bytes(KoreBuffer buffer) {
  Bytes bytes(buffer.data, buffer.data + buffer.len);
  KoreCallStatus status = fresh_status();
  ffi_tavrin_core_korebuffer_free(buffer, &status);
  return bytes;
}

inline std::string take_text(KoreBuffer buffer) {
  const Bytes bytes = take_bytes(buffer);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace tavrin_test
