/*
 * Turns colour text such as "#ff8800" into a QColor, or into no value when the text is absent,
 * blank or malformed. Trimmed and without its "#", the text is parsed whole into one number, and
 * its length then decides how that number is cut into channels. No state is kept between calls.
 */
#include "shell/platform_color.hpp"

#include <cstdint>

namespace tavrin_app {
namespace {

int hex_digit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Base 16 with one optional leading "+", as an unsigned 64-bit number;
// anything else or an overflow gives none.
std::optional<std::uint64_t> parse_hex(const QString& digits) {
  qsizetype at = digits.startsWith(u'+') ? 1 : 0;
  if (at == digits.size()) return std::nullopt;
  std::uint64_t value = 0;
  for (; at < digits.size(); ++at) {
    const int digit = hex_digit(digits[at].unicode());
    // With any of the top four bits set, the next shift would lose them.
    if (digit < 0 || value > (UINT64_MAX >> 4)) return std::nullopt;
    value = (value << 4) | static_cast<std::uint64_t>(digit);
  }
  return value;
}

// The mask doubles as the channel's maximum: short digit 8 gives 8/15, equal to 0x88/255.
float channel(std::uint64_t value, int shift, std::uint64_t mask) {
  return static_cast<float>((value >> shift) & mask) / static_cast<float>(mask);
}

}  // namespace

std::optional<QColor> colorFromHex(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  QString digits = text->trimmed();
  if (digits.isEmpty()) return std::nullopt;
  if (digits.startsWith(u'#')) digits.remove(0, 1);
  if (digits.isEmpty()) return std::nullopt;
  const auto value = parse_hex(digits);
  if (!value) return std::nullopt;
  switch (digits.size()) {
    case 3:
      return QColor::fromRgbF(channel(*value, 8, 0xF), channel(*value, 4, 0xF),
                              channel(*value, 0, 0xF), 1.0F);
    case 6:
      return QColor::fromRgbF(channel(*value, 16, 0xFF), channel(*value, 8, 0xFF),
                              channel(*value, 0, 0xFF), 1.0F);
    // Alpha comes last, unlike Qt's own "#AARRGGBB": "ff000080" is red at 128/255 opacity.
    case 8:
      return QColor::fromRgbF(channel(*value, 24, 0xFF), channel(*value, 16, 0xFF),
                              channel(*value, 8, 0xFF), channel(*value, 0, 0xFF));
    default: return std::nullopt;
  }
}

}  // namespace tavrin_app
