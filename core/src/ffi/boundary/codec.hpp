#pragma once
// Encoding of the type words that are not records, enums or errors; the
// generated codecs add one write (and, for argument types, one read) per
// declared type.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ffi/boundary/reader.hpp"
#include "ffi/boundary/writer.hpp"

namespace tavrin_core::ffi {

inline void write(Writer& out, std::int64_t value) { out.write_int(value); }
inline void write(Writer& out, std::uint64_t value) { out.write_int(value); }
inline void write(Writer& out, std::uint32_t value) { out.write_int(value); }
inline void write(Writer& out, std::uint8_t value) { out.write_int(value); }
inline void write(Writer& out, bool value) { out.write_bool(value); }
inline void write(Writer& out, float value) { out.write_f32(value); }
inline void write(Writer& out, double value) { out.write_f64(value); }
inline void write(Writer& out, const std::string& value) { out.write_text(value); }
inline void write(Writer& out, const std::vector<std::uint8_t>& value) {
  out.write_count(value.size());
  out.write_raw(value);
}

inline void read(Reader& in, std::int64_t& value) { value = in.read_int<std::int64_t>(); }
inline void read(Reader& in, std::uint64_t& value) { value = in.read_int<std::uint64_t>(); }
inline void read(Reader& in, std::uint32_t& value) { value = in.read_int<std::uint32_t>(); }
inline void read(Reader& in, std::uint8_t& value) { value = in.read_int<std::uint8_t>(); }
inline void read(Reader& in, bool& value) { value = in.read_bool(); }
inline void read(Reader& in, float& value) { value = in.read_f32(); }
inline void read(Reader& in, double& value) { value = in.read_f64(); }
inline void read(Reader& in, std::string& value) { value = in.read_text(); }
inline void read(Reader& in, std::vector<std::uint8_t>& value) { value = in.read_bytes(); }

template <class T>
void write(Writer& out, const std::optional<T>& value) {
  out.write_bool(value.has_value());
  if (value) write(out, *value);
}

template <class T>
void write(Writer& out, const std::vector<T>& items) {
  out.write_count(items.size());
  for (const auto& item : items) write(out, static_cast<const T&>(item));
}

template <class T>
void read(Reader& in, std::optional<T>& value) {
  value.reset();
  if (!in.read_tag()) return;
  T inner{};
  read(in, inner);
  if (!in.failed()) value = std::move(inner);
}

template <class T>
void read(Reader& in, std::vector<T>& items) {
  items.clear();
  const std::size_t count = in.read_count();
  // Every item takes at least one byte, so a count beyond the bytes left
  // fails anyway; reserve no more than could ever be read.
  items.reserve(count < in.remaining() ? count : in.remaining());
  for (std::size_t i = 0; i < count && !in.failed(); ++i) {
    T item{};
    read(in, item);
    if (in.failed()) break;
    items.push_back(std::move(item));
  }
}

// One value from a whole buffer: nothing may be left over.
template <class T>
bool read_whole(std::span<const std::uint8_t> bytes, T& value, std::string& reason) {
  Reader in(bytes);
  read(in, value);
  in.expect_end();
  if (in.failed()) reason = in.reason();
  return !in.failed();
}

// One value into a new result buffer.
template <class T>
KoreBuffer write_whole(const T& value) {
  Writer out;
  write(out, value);
  return out.finish();
}

}  // namespace tavrin_core::ffi
