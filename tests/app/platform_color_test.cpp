/*
 * Checks how a text of hex digits becomes a colour, through one table of inputs and expected
 * results. A row without an expected colour states that the text is refused. The loop compares
 * presence first, then the four channels.
 */
#include "shell/platform_color.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace platform_color_test {
namespace {

using tavrin_app::colorFromHex;

struct HexCase {
  const char* name;
  std::optional<QString> text;
  std::optional<QColor> expected;
};

QColor rgba(double red, double green, double blue, double alpha) {
  return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green),
                          static_cast<float>(blue), static_cast<float>(alpha));
}

TEST(PlatformColor, ReadsTheThreeHexFormsAndNothingElse) {
  // In the eight-digit form opacity leads: 80FF0000 is alpha 0x80, then red FF. A plus sign takes
  // up a digit's place, so +abcdef has seven characters and is refused, while +ab has three and
  // its red is 0.
  const HexCase cases[] = {
      {"SixDigitsTrimmedAndHashed", " #1a2B3c\n",
       rgba(0x1A / 255.0, 0x2B / 255.0, 0x3C / 255.0, 1)},
      {"ThreeDigitsAreFourBitEach", "#f80", rgba(1, 8 / 15.0, 0, 1)},
      {"EightDigitsCarryOpacity", "80FF0000", rgba(0x80 / 255.0, 1, 0, 0)},
      {"PlusSignCountsAsACharacter", "+abcdef", std::nullopt},
      {"PlusSignBeforeThreeDigits", "+ab", rgba(0, 10 / 15.0, 11 / 15.0, 1)},
      {"FiveDigits", "#12345", std::nullopt},
      {"LoneHash", "#", std::nullopt},
      {"Blank", "  \t", std::nullopt},
      {"Absent", std::nullopt, std::nullopt},
      {"LettersBeyondF", "#12g456", std::nullopt},
      {"InnerSpace", "12 456", std::nullopt},
      {"NonAsciiDigit", QString::fromUtf8("１２３"), std::nullopt},
      {"TwoHashes", "##123456", std::nullopt},
      {"TooLongOverflows", "#12345678901234567", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto color = colorFromHex(c.text);
    // Presence must match before the channels are read, since both optionals are dereferenced
    // below.
    ASSERT_EQ(color.has_value(), c.expected.has_value());
    if (!color) continue;
    EXPECT_NEAR(color->redF(), c.expected->redF(), 1e-6);
    EXPECT_NEAR(color->greenF(), c.expected->greenF(), 1e-6);
    EXPECT_NEAR(color->blueF(), c.expected->blueF(), 1e-6);
    EXPECT_NEAR(color->alphaF(), c.expected->alphaF(), 1e-6);
  }
}

}  // namespace
}  // namespace platform_color_test
