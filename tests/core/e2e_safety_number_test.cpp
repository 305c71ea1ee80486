/*
 * Checks that two Base64 identity keys yield one fixed text of digits whichever side computes it,
 * and that malformed keys fail with a definite error case. Fixed 32-byte keys feed the success
 * tests, and a table of altered copies feeds one parameterized failure test. The digit arithmetic
 * of a single group is checked apart, on raw bytes.
 */
#include <gtest/gtest.h>

#include <array>

#include "e2e/safety_number.hpp"

namespace e2e_safety_number_test {
namespace {

using tavrin_core::e2e::safety_number;
using tavrin_core::e2e::safety_number_group;
using Case = tavrin_core::e2e::E2eError::Case;

// Bytes 0..31 and 255..224.
constexpr char kLow[] = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8";
// Its text contains both + and /, so a decoder for the URL-safe alphabet would fail on it.
constexpr char kHigh[] = "//79/Pv6+fj39vX08/Lx8O/u7ezr6uno5+bl5OPi4eA";

TEST(SafetyNumber, KnownPairGivesTheSameTextFromBothSides) {
  EXPECT_EQ(safety_number(kLow, kHigh).value(), "43533 39456 36623 60035 87142 30788");
  EXPECT_EQ(safety_number(kHigh, kLow).value(), "43533 39456 36623 60035 87142 30788");
}

// Equal keys are accepted, not refused. The length 35 is six groups of five digits plus five
// spaces.
TEST(SafetyNumber, EqualKeysGiveAValidNumber) {
  EXPECT_EQ(safety_number(kLow, kLow).value(), "13080 52146 03923 45471 71922 77814");
  EXPECT_EQ(safety_number(kHigh, kHigh)->size(), 35U);
}

TEST(SafetyNumber, PaddedAndUnpaddedFormsAgree) {
  EXPECT_EQ(safety_number(std::string(kLow) + "=", kHigh).value(),
            safety_number(kLow, kHigh).value());
  EXPECT_EQ(safety_number(kLow, std::string(kHigh) + "=").value(),
            safety_number(kLow, kHigh).value());
}

// The five bytes are read as one big-endian number, and its last five decimal digits are kept:
// 0x123456789A is 78187493530, giving 93530. Small remainders keep their leading zeros, so 42
// becomes 00042.
TEST(SafetyNumber, GroupsOfStepSix) {
  EXPECT_EQ(safety_number_group(std::array<std::uint8_t, 5>{0x12, 0x34, 0x56, 0x78, 0x9A}),
            "93530");
  EXPECT_EQ(safety_number_group(std::array<std::uint8_t, 5>{0, 0, 0, 0, 0x2A}), "00042");
  EXPECT_EQ(safety_number_group(std::array<std::uint8_t, 5>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
            "27775");
}

struct BadKeyCase {
  const char* name;
  std::string mine;
  std::string peer;
  Case expected;
};

class SafetyNumberErrors : public testing::TestWithParam<BadKeyCase> {};

// Both keys must decode before either length is judged: a 31-byte first key with an undecodable
// second one reports InvalidBase64, not InvalidIdentityKey.
TEST_P(SafetyNumberErrors, ComeInTheOrderOfTheChecks) {
  const auto& c = GetParam();
  auto result = safety_number(c.mine, c.peer);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), c.expected);
  EXPECT_TRUE(result.error().reason().empty());
}

const std::string kL = kLow;
const std::string k31Bytes = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg";    // 31 bytes unpadded
const std::string k33Bytes = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g";  // 33 bytes

// The 43 characters of a key carry 258 bits for 256 bits of data, so the last two must be zero.
// Ending in 8 (111100) satisfies that; ending in 9 (111101) does not. Case names become test
// names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, SafetyNumberErrors,
    testing::Values(BadKeyCase{"first_not_base64", "%%%%", kL, Case::InvalidBase64},
                    BadKeyCase{"second_not_base64", kL, "%%%%", Case::InvalidBase64},
                    BadKeyCase{"short_first_then_bad_second", k31Bytes, "%%%%",
                               Case::InvalidBase64},
                    BadKeyCase{"two_padding", kL.substr(0, 42) + "==", kL, Case::InvalidBase64},
                    BadKeyCase{"padding_in_the_middle", kL.substr(0, 20) + "=" + kL.substr(20), kL,
                               Case::InvalidBase64},
                    BadKeyCase{"url_safe_minus", "-" + kL.substr(1), kL, Case::InvalidBase64},
                    BadKeyCase{"url_safe_underscore", kL, "_" + kL.substr(1), Case::InvalidBase64},
                    BadKeyCase{"leading_blank", " " + kL, kL, Case::InvalidBase64},
                    BadKeyCase{"trailing_blank", kL, kL + " ", Case::InvalidBase64},
                    BadKeyCase{"unused_bits_set", kL.substr(0, 42) + "9", kL, Case::InvalidBase64},
                    BadKeyCase{"first_31_bytes", k31Bytes, kL, Case::InvalidIdentityKey},
                    BadKeyCase{"second_33_bytes", kL, k33Bytes, Case::InvalidIdentityKey}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace e2e_safety_number_test
