/*
 * Compares texts by their NFC form and checks bytes for well-formed UTF-8. Cheap tests come first,
 * so ICU is consulted only when non-ASCII content makes it necessary.
 */
#include "binding/text_equivalence.hpp"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "binding/fatal_error.hpp"

namespace tavrin_app::binding {
namespace {

// ASCII is its own normal form in every normalisation.
bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The instance belongs to ICU and must not be deleted.
const icu::Normalizer2& nfc() {
  UErrorCode error = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(error);
  if (U_FAILURE(error) || normalizer == nullptr) fatalError("ICU normalisation data missing");
  return *normalizer;
}

}  // namespace

std::string canonicalForm(std::string_view text) {
  if (isAscii(text)) return std::string(text);
  const icu::Normalizer2& normalizer = nfc();
  const icu::StringPiece piece(text.data(), static_cast<std::int32_t>(text.size()));
  UErrorCode error = U_ZERO_ERROR;
  if (normalizer.isNormalizedUTF8(piece, error) && U_SUCCESS(error)) return std::string(text);
  std::string normalized;
  icu::StringByteSink<std::string> sink(&normalized);
  // Cleared again because ICU functions do nothing when handed an error code that already reports
  // a failure.
  error = U_ZERO_ERROR;
  normalizer.normalizeUTF8(0, piece, sink, nullptr, error);
  // If ICU fails, the text stands for itself, so comparison falls back to its bytes.
  if (U_FAILURE(error)) return std::string(text);
  return normalized;
}

bool canonicallyEquivalent(std::string_view lhs, std::string_view rhs) {
  if (lhs == rhs) return true;
  if (isAscii(lhs) && isAscii(rhs)) return false;
  // "é" may be C3 A9 or 65 CC 81; both become C3 A9 and compare equal.
  return canonicalForm(lhs) == canonicalForm(rhs);
}

bool isValidUtf8(std::span<const std::uint8_t> bytes) {
  const auto length = static_cast<std::int64_t>(bytes.size());
  std::int64_t i = 0;
  while (i < length) {
    if (bytes[static_cast<std::size_t>(i)] < 0x80) {
      ++i;
      continue;
    }
    UChar32 c = 0;
    // Advances i past the sequence and makes c negative when it is ill-formed or cut off. Empty
    // input never gets here and counts as valid.
    U8_NEXT(bytes.data(), i, length, c);
    if (c < 0) return false;
  }
  return true;
}

}  // namespace tavrin_app::binding
