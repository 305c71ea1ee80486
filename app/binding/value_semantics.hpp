/*
 * Gives records a matching pair of operations: whatever valueEqual treats as equal must feed the
 * same words to the hasher. hashValueOf starts a hasher, hashField overloads break a value down
 * into words, and finish yields the result. Changing how one type compares therefore means
 * changing how it is hashed.
 */
#pragma once
// Equality and hashing of the binding's records, field by field in declaration
// order: texts by canonical equivalence, doubles numerically (NaN unequal,
// -0 == +0), optionals and sequences item by item.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "binding/text_equivalence.hpp"

namespace tavrin_app::binding {

class XbindHasher {
 public:
  // The old state takes part in each step, so order counts: 1 then 2 gives a different state from
  // 2 then 1.
  void feedWord(std::uint64_t word) {
    state_ ^= word + 0x9E3779B97F4A7C15ULL + (state_ << 6) + (state_ >> 2);
    state_ = mix(state_);
  }
  void feedByte(std::uint8_t byte) { feedWord(byte); }
  void feedBytes(std::span<const std::uint8_t> bytes) {
    std::uint64_t word = 0;
    std::size_t filled = 0;
    for (const std::uint8_t byte : bytes) {
      word = (word << 8) | byte;
      if (++filled == 8) {
        feedWord(word);
        word = 0;
        filled = 0;
      }
    }
    // The last word has no mark of its length: 01 and 00 01 both give the word 1. Callers feed the
    // size beforehand to keep such inputs apart.
    if (filled != 0) feedWord(word);
  }
  // Leaves the state untouched, so more words can still be fed afterwards.
  std::size_t finish() const { return static_cast<std::size_t>(mix(state_)); }

 private:
  static std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
  }
  std::uint64_t state_ = 0x243F6A8885A308D3ULL;
};

// ---- equality

inline bool valueEqual(const std::string& lhs, const std::string& rhs) {
  return canonicallyEquivalent(lhs, rhs);
}
template <class T>
bool valueEqual(const T& lhs, const T& rhs) {
  return lhs == rhs;
}
template <class T>
bool valueEqual(const std::optional<T>& lhs, const std::optional<T>& rhs) {
  if (lhs.has_value() != rhs.has_value()) return false;
  // Both sides agree on presence here, so two empty optionals are equal and neither is
  // dereferenced.
  return !lhs || valueEqual(*lhs, *rhs);
}
template <class T>
bool valueEqual(const std::vector<T>& lhs, const std::vector<T>& rhs) {
  if (lhs.size() != rhs.size()) return false;
  for (std::size_t i = 0; i < lhs.size(); ++i)
    if (!valueEqual(static_cast<const T&>(lhs[i]), static_cast<const T&>(rhs[i]))) return false;
  return true;
}

// ---- hashing

template <class T>
requires std::is_integral_v<T>
void hashField(XbindHasher& hasher, T value) {
  // Other integers are widened to 64 bits with their sign, so -1 becomes a word of all ones.
  if constexpr (std::is_same_v<T, bool>)
    hasher.feedByte(value ? 1 : 0);
  else
    hasher.feedWord(static_cast<std::uint64_t>(value));
}
inline void hashField(XbindHasher& hasher, double value) {
  // -0.0 and +0.0 compare equal but differ in their bits, so both are hashed as +0.0.
  hasher.feedWord(std::bit_cast<std::uint64_t>(value == 0.0 ? 0.0 : value));
}
inline void hashField(XbindHasher& hasher, float value) {
  hashField(hasher, static_cast<double>(value));
}
inline void hashField(XbindHasher& hasher, const std::string& value) {
  // Size and bytes both come from the normal form; the original size could differ between
  // equivalent texts.
  const std::string canonical = canonicalForm(value);
  hasher.feedWord(canonical.size());
  hasher.feedBytes(
      std::span(reinterpret_cast<const std::uint8_t*>(canonical.data()), canonical.size()));
}
inline void hashField(XbindHasher& hasher, const std::vector<std::uint8_t>& value) {
  hasher.feedWord(value.size());
  hasher.feedBytes(value);
}
// Records, enums and errors: their generated hashInto.
template <class T>
requires(std::is_class_v<T> || std::is_enum_v<T>) void hashField(XbindHasher& hasher,
                                                                 const T& value) {
  hashInto(hasher, value);
}
template <class T>
void hashField(XbindHasher& hasher, const std::optional<T>& value) {
  // Separates absent from zero: an empty optional feeds 0, one holding the integer 0 feeds 1 and
  // then 0.
  hasher.feedByte(value ? 1 : 0);
  if (value) hashField(hasher, *value);
}
template <class T>
void hashField(XbindHasher& hasher, const std::vector<T>& items) {
  // The size marks where nested lists end: [[1],[2]] feeds 2 1 1 1 2, but [[1,2],[]] feeds 2 2 1 2
  // 0.
  hasher.feedWord(items.size());
  for (const auto& item : items) hashField(hasher, static_cast<const T&>(item));
}

template <class T>
std::size_t hashValueOf(const T& value) {
  XbindHasher hasher;
  hashField(hasher, value);
  return hasher.finish();
}

}  // namespace tavrin_app::binding
