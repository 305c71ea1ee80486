#include "utf8.hpp"

#include <algorithm>
#include <array>
#include <limits>

namespace tavrin_core::utf8 {
namespace {

// Every White_Space character in UTF-8. Each multi-byte form starts with a lead
// byte, so a match at either end is always a whole character.
constexpr std::array<std::string_view, 25> kWhiteSpace{
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

// Printable ASCII is never white space, nor part of a multi-byte character:
// the usual first and last byte of a server's number settles it at once.
bool printable_ascii(char c) { return c > ' ' && static_cast<unsigned char>(c) < 0x80; }

std::size_t white_space_prefix(std::string_view text) {
  if (text.empty() || printable_ascii(text.front())) return 0;
  for (const std::string_view space : kWhiteSpace)
    if (text.starts_with(space)) return space.size();
  return 0;
}

std::size_t white_space_suffix(std::string_view text) {
  if (text.empty() || printable_ascii(text.back())) return 0;
  for (const std::string_view space : kWhiteSpace)
    if (text.ends_with(space)) return space.size();
  return 0;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid sequence at `i`, or 0 with `invalid` set to the number of
// bytes that form the maximal invalid prefix to replace.
std::size_t valid_sequence(std::string_view s, std::size_t i, std::size_t& invalid) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  invalid = 1;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (i + k >= s.size()) {
      invalid = k;
      return 0;
    }
    const unsigned char b = byte(i + k);
    const bool ok = k == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
    if (!ok) {
      invalid = k;
      return 0;
    }
  }
  return length;
}

}  // namespace

std::size_t sequence_length(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t invalid = 0;
  return valid_sequence(text, 0, invalid);
}

std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t bytes = 0;
  for (std::size_t chars = 0; chars < count && bytes < text.size(); ++chars) {
    bytes += std::max<std::size_t>(1, sequence_length(text.substr(bytes)));
  }
  return text.substr(0, bytes);
}

std::string shortened(std::string_view text, std::size_t max_chars) {
  const std::string_view head = first_chars(text, max_chars);
  if (head.size() == text.size()) return std::string(text);
  std::string cut(head);
  cut += "\xE2\x80\xA6";  // …
  return cut;
}

std::optional<std::string> to_valid_lossy_within(std::string_view bytes, std::size_t max_bytes) {
  std::string out;
  out.reserve(std::min(bytes.size(), max_bytes));
  const auto append = [&](std::string_view piece) {
    if (piece.size() > max_bytes - out.size()) return false;
    out.append(piece);
    return true;
  };
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Fast path for ASCII runs.
    const std::size_t start = i;
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
    if (!append(bytes.substr(start, i - start))) return std::nullopt;
    if (i == bytes.size()) break;
    std::size_t invalid = 0;
    const std::size_t length = valid_sequence(bytes, i, invalid);
    if (!append(length ? bytes.substr(i, length) : kReplacement)) return std::nullopt;
    i += length ? length : invalid;
  }
  return out;
}

std::string to_valid_lossy(std::string_view bytes) {
  return *to_valid_lossy_within(bytes, std::numeric_limits<std::size_t>::max());
}

std::string_view trim_white_space_end(std::string_view text) {
  while (const std::size_t width = white_space_suffix(text)) text.remove_suffix(width);
  return text;
}

std::string_view trim_white_space(std::string_view text) {
  while (const std::size_t width = white_space_prefix(text)) text.remove_prefix(width);
  return trim_white_space_end(text);
}

}  // namespace tavrin_core::utf8
