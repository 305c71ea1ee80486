/*
 * Sorts uploads by byte count and type before sending, and words sizes for display. Both verdict
 * functions share one comparison and differ only in the limit they pass. The video checks look at
 * type and file name alone, independently of size. The size text is computed in integers: a count
 * is scaled to the unit's decimals, rounded, then split into whole and fraction.
 */
#include "uploads/size_rules.hpp"

#include <array>

namespace tavrin_core::uploads {
namespace {

// bytes × 100 overflows 64 bits for the largest counts.
__extension__ typedef __int128 Int128;

SizeVerdict verdict_against(std::int64_t limit, std::int64_t bytes, std::string_view mime_type) {
  if (bytes <= limit) return SizeVerdict::Ok;
  // Case-sensitive on purpose: only what the recorder itself labels gets shrunk.
  if (mime_type.starts_with("video/")) return SizeVerdict::ShrinkVideo;
  return SizeVerdict::TooLarge;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Builds the digits from the lowest up, since the standard to_string has no overload for this
// type. Expects zero or more; a negative value would give an empty text.
std::string to_text(Int128 value) {
  if (value == 0) return "0";
  std::string digits;
  for (; value > 0; value /= 10) digits.insert(digits.begin(), static_cast<char>('0' + value % 10));
  return digits;
}

struct Unit {
  std::string_view name;
  std::int64_t divisor;
  int decimals;
};

constexpr std::array<Unit, 4> kUnits{{
    {"KB", 1'000, 0},
    {"MB", 1'000'000, 1},
    {"GB", 1'000'000'000, 2},
    {"TB", 1'000'000'000'000, 2},
}};

Int128 power_of_ten(int exponent) {
  Int128 value = 1;
  for (int i = 0; i < exponent; ++i) value *= 10;
  return value;
}

std::string scaled_text(Int128 scaled, const Unit& unit) {
  const Int128 one = power_of_ten(unit.decimals);
  const Int128 whole = scaled / one;
  const Int128 fraction = scaled % one;
  std::string text = to_text(whole);
  if (fraction != 0) {
    std::string digits = to_text(fraction);
    // Restores the zeros the number lost: 101 hundredths leave fraction 1, padded to "01" for
    // "1,01". Trailing zeros go afterwards, so 150 hundredths read "1,5".
    digits.insert(0, static_cast<std::size_t>(unit.decimals) - digits.size(), '0');
    while (digits.ends_with('0')) digits.pop_back();
    text += ',';
    text += digits;
  }
  text += ' ';
  text += unit.name;
  return text;
}

}  // namespace

SizeVerdict size_verdict(std::int64_t bytes, std::string_view mime_type) {
  return verdict_against(kUploadMaxBytes, bytes, mime_type);
}

SizeVerdict e2e_size_verdict(std::int64_t bytes, std::string_view mime_type) {
  return verdict_against(kE2eMaxBytes, bytes, mime_type);
}

bool server_accepts_video(std::string_view mime_type) {
  return mime_type == "video/mp4" || mime_type == "video/webm";
}

bool server_accepts_video_file(std::string_view mime_type, std::string_view filename) {
  if (!server_accepts_video(mime_type)) return false;
  const std::size_t dot = filename.rfind('.');
  const std::string_view extension =
      dot == std::string_view::npos ? filename : filename.substr(dot + 1);
  if (extension.empty()) return false;
  std::string lowered;
  for (const char c : extension) lowered += ascii_lower(c);
  return lowered == "mp4" || lowered == "webm";
}

std::string size_text(std::int64_t bytes) {
  if (bytes <= 0) return "Zero KB";
  if (bytes == 1) return "1 byte";
  if (bytes < 1000) return std::to_string(bytes) + " bytes";
  for (const Unit& unit : kUnits) {
    const Int128 one = power_of_ten(unit.decimals);
    // Adding half the divisor rounds half up. The limit is tested on the rounded value, so 999'500
    // bytes, which round to 1000 KB, move on and read "1 MB".
    const Int128 scaled = (Int128{bytes} * one + unit.divisor / 2) / unit.divisor;
    if (scaled < 1000 * one || &unit == &kUnits.back()) return scaled_text(scaled, unit);
  }
  return {};  // not reached: the last unit takes any value
}

}  // namespace tavrin_core::uploads
