/*
 * Translates values between C++ types and the core's byte layout, which puts the highest byte
 * first and a signed 32-bit count before texts, byte strings and sequences. Reading moves one
 * ByteReader forward through a buffer; writing appends to a growing vector. Each converter
 * supplies read and write for nested use, and FfiConverterKoreBuffer derives whole-buffer lift and
 * lower from them. Fields must be read in the order in which they were written, because the bytes
 * carry no names or types.
 */
#pragma once
// The byte reader and writer of the binding and the converters of the type
// words; the generated converters of records, enums and errors build on these.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "binding/fatal_error.hpp"
#include "binding/kore_buffer.hpp"
#include "binding/text_equivalence.hpp"
#include "binding/xbind_internal_error.hpp"

namespace tavrin_app::binding {

// A view of a buffer's bytes (read in place) and a read offset.
struct ByteReader {
  // Not owned: the buffer must outlive the reader and each span taken from it.
  std::span<const std::uint8_t> bytes;
  std::ptrdiff_t offset = 0;

  // Needs offset to lie between 0 and bytes.size(), or the subtraction would wrap. readSpan keeps
  // this by checking before it advances.
  std::size_t remaining() const { return bytes.size() - static_cast<std::size_t>(offset); }
};

using ByteWriter = std::vector<std::uint8_t>;

// The next count bytes; throws bufferOverflow when they are not there.
inline std::span<const std::uint8_t> readSpan(ByteReader& reader, std::ptrdiff_t count) {
  // Tested before the cast: -1 would become a huge unsigned count and be reported as an overflow
  // instead of stopping the process.
  if (count < 0) fatalError("negative byte count from the core");
  if (static_cast<std::size_t>(count) > reader.remaining())
    throw XbindInternalError(XbindInternalError::bufferOverflow);
  const auto span = reader.bytes.subspan(static_cast<std::size_t>(reader.offset),
                                         static_cast<std::size_t>(count));
  // Moved only after the checks, so a failed read leaves the offset where it was.
  reader.offset += count;
  return span;
}

template <class T>
requires std::is_integral_v<T> T readInt(ByteReader& reader) {
  const auto span = readSpan(reader, sizeof(T));
  std::make_unsigned_t<T> bits = 0;
  // Each step moves the earlier bytes up by eight bits: 01 02 read as a 16-bit value gives 0x0102,
  // which is 258. Collecting in the unsigned type keeps sign bits out of the shifts.
  for (const std::uint8_t byte : span)
    bits = static_cast<std::make_unsigned_t<T>>((bits << 8) | byte);
  return static_cast<T>(bits);
}

// Copies the bytes, so the result stays usable after the buffer is released.
inline std::vector<std::uint8_t> readBytes(ByteReader& reader, std::ptrdiff_t count) {
  const auto span = readSpan(reader, count);
  return {span.begin(), span.end()};
}

template <class T>
requires std::is_integral_v<T>
void writeInt(ByteWriter& writer, T value) {
  const auto bits = static_cast<std::make_unsigned_t<T>>(value);
  // For a four-byte value the shifts are 24, 16, 8 and 0, so 258 is written as 00 00 01 02, the
  // order readInt expects.
  for (std::size_t i = 0; i < sizeof(T); ++i)
    writer.push_back(static_cast<std::uint8_t>(bits >> (8 * (sizeof(T) - 1 - i))));
}

// Byte and item counts are Int32 on the wire; longer values cannot cross.
inline void writeCount(ByteWriter& writer, std::size_t count) {
  if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    fatalError("value too long for the call boundary");
  writeInt(writer, static_cast<std::int32_t>(count));
}

// The result is never above the Int32 maximum, so callers can cast it to ptrdiff_t without
// changing it.
inline std::size_t readCount(ByteReader& reader) {
  const auto count = readInt<std::int32_t>(reader);
  if (count < 0) fatalError("negative count from the core");
  return static_cast<std::size_t>(count);
}

// ---- scalars: unchanged at the top level

template <class T>
struct FfiConverterPrimitive {
  using Value = T;
  static T lift(T value) { return value; }
  static T lower(T value) { return value; }
  static T read(ByteReader& reader) { return readInt<T>(reader); }
  static void write(T value, ByteWriter& writer) { writeInt(writer, value); }
};

using FfiConverterInt64 = FfiConverterPrimitive<std::int64_t>;
using FfiConverterUInt64 = FfiConverterPrimitive<std::uint64_t>;
using FfiConverterUInt32 = FfiConverterPrimitive<std::uint32_t>;
using FfiConverterUInt8 = FfiConverterPrimitive<std::uint8_t>;
using FfiConverterInt32 = FfiConverterPrimitive<std::int32_t>;

struct FfiConverterBool {
  using Value = bool;
  // Any nonzero value counts as true, here and in read; lower and write produce only 0 or 1.
  static bool lift(std::int8_t value) { return value != 0; }
  static std::int8_t lower(bool value) { return value ? 1 : 0; }
  static bool read(ByteReader& reader) { return readInt<std::int8_t>(reader) != 0; }
  static void write(bool value, ByteWriter& writer) { writer.push_back(value ? 1 : 0); }
};

struct FfiConverterFloat {
  using Value = float;
  static float read(ByteReader& reader) {
    // The number travels as its bit pattern, not as a converted integer: 1.0f is 0x3F800000, sent
    // as 3F 80 00 00. This also preserves the sign of zero.
    return std::bit_cast<float>(readInt<std::uint32_t>(reader));
  }
  static void write(float value, ByteWriter& writer) {
    writeInt(writer, std::bit_cast<std::uint32_t>(value));
  }
};

struct FfiConverterDouble {
  using Value = double;
  static double read(ByteReader& reader) {
    return std::bit_cast<double>(readInt<std::uint64_t>(reader));
  }
  static void write(double value, ByteWriter& writer) {
    writeInt(writer, std::bit_cast<std::uint64_t>(value));
  }
};

// ---- values carried in a buffer: lift and lower once for all, via read and write

template <class Self, class T>
struct FfiConverterKoreBuffer {
  using Value = T;

  static T lift(KoreBuffer buffer) {
    // Null is refused even with length 0, because encoded values carry bytes when they are empty:
    // an empty sequence still has its four-byte count.
    if (buffer.data == nullptr ||
        buffer.len > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      fatalError("invalid result buffer from the core");
    // Takes over the buffer before reading starts, so it goes back to the core even when read
    // throws. The value must therefore own its data and not point into the buffer.
    const KoreBufferRelease release(buffer);
    ByteReader reader{std::span<const std::uint8_t>(buffer.data, buffer.len)};
    T value = Self::read(reader);
    // Leftover bytes mean that the two sides disagree about the layout, so the value is rejected
    // although it could be read.
    if (reader.remaining() != 0) throw XbindInternalError(XbindInternalError::incompleteData);
    return value;
  }

  static KoreBuffer lower(const T& value) {
    ByteWriter writer;
    // Encoded into a local vector first, because the final size is known only after writing; the
    // core then copies the result.
    Self::write(value, writer);
    return KoreBufferFrom(writer);
  }

  // The error handler of an operation that declares this type as its error.
  [[noreturn]] static void throwLifted(KoreBuffer buffer) { throw lift(buffer); }
};

// Stands apart from FfiConverterKoreBuffer because its two forms differ: "hi" lowers to 68 69,
// while write gives 00 00 00 02 68 69.
struct FfiConverterString {
  using Value = std::string;

  // A top-level text is its bytes alone.
  static std::string lift(KoreBuffer buffer) {
    // Made before the null test, so an empty buffer is handed back as well.
    const KoreBufferRelease release(buffer);
    if (buffer.data == nullptr) return {};
    return checkedText(std::span<const std::uint8_t>(buffer.data, buffer.len));
  }
  static KoreBuffer lower(const std::string& value) {
    return KoreBufferFrom(
        std::span(reinterpret_cast<const std::uint8_t*>(value.data()), value.size()));
  }
  static std::string read(ByteReader& reader) {
    // The count is in bytes, not characters: "é" in its one-character form counts 2.
    const auto count = readCount(reader);
    return checkedText(readSpan(reader, static_cast<std::ptrdiff_t>(count)));
  }
  static void write(const std::string& value, ByteWriter& writer) {
    writeCount(writer, value.size());
    writer.insert(writer.end(), value.begin(), value.end());
  }

 private:
  // The core only ever sends UTF-8; anything else breaks the contract.
  static std::string checkedText(std::span<const std::uint8_t> bytes) {
    if (!isValidUtf8(bytes)) fatalError("text from the core is not UTF-8");
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
};

// Unlike a text, a byte string keeps its count at the top level too, since lift and lower are
// inherited: AA BB lowers to 00 00 00 02 AA BB.
struct FfiConverterData : FfiConverterKoreBuffer<FfiConverterData, std::vector<std::uint8_t>> {
  static std::vector<std::uint8_t> read(ByteReader& reader) {
    const auto count = readCount(reader);
    return readBytes(reader, static_cast<std::ptrdiff_t>(count));
  }
  static void write(const std::vector<std::uint8_t>& value, ByteWriter& writer) {
    writeCount(writer, value.size());
    writer.insert(writer.end(), value.begin(), value.end());
  }
};

template <class Inner>
struct FfiConverterOption
    : FfiConverterKoreBuffer<FfiConverterOption<Inner>, std::optional<typename Inner::Value>> {
  using Value = std::optional<typename Inner::Value>;
  static Value read(ByteReader& reader) {
    // One tag byte decides whether a value follows. Other tags are refused, because the position
    // of the next field would be unknown.
    switch (readInt<std::int8_t>(reader)) {
      case 0: return std::nullopt;
      case 1: return Inner::read(reader);
      default: throw XbindInternalError(XbindInternalError::unexpectedOptionalTag);
    }
  }
  // An absent value is the single byte 00; a present UInt8 of 7 is 01 07.
  static void write(const Value& value, ByteWriter& writer) {
    writer.push_back(value ? 1 : 0);
    if (value) Inner::write(*value, writer);
  }
};

template <class Inner>
struct FfiConverterSequence
    : FfiConverterKoreBuffer<FfiConverterSequence<Inner>, std::vector<typename Inner::Value>> {
  using Value = std::vector<typename Inner::Value>;
  static Value read(ByteReader& reader) {
    const auto count = readCount(reader);
    Value items;
    // Every item takes at least one byte: no reservation beyond the buffer.
    items.reserve(count < reader.remaining() ? count : reader.remaining());
    // The loop trusts the count, not the reservation: if the bytes run out early, the item's read
    // throws bufferOverflow and the partial vector is discarded.
    for (std::size_t i = 0; i < count; ++i) items.push_back(Inner::read(reader));
    return items;
  }
  static void write(const Value& items, ByteWriter& writer) {
    writeCount(writer, items.size());
    for (const auto& item : items) Inner::write(item, writer);
  }
};

}  // namespace tavrin_app::binding
