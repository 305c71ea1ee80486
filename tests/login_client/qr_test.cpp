// The approval QR matrix: symbol sizes across the modes and the version limit,
// texts holding NUL, and modules every symbol has in fixed places.
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/allocation_probe.hpp"
#include "qr.hpp"

namespace {

using tavrin_login_client::qr_matrix;
using tavrin_login_client::QrMatrix;

bool dark_at(const QrMatrix& m, std::uint32_t x, std::uint32_t y) { return m.dark[y * m.size + x]; }

// The finder patterns' outer rings, the timing patterns between them and the
// dark module beside the bottom-left finder are the same in every symbol.
void expect_fixed_modules(const QrMatrix& m) {
  const std::uint32_t last = m.size - 1;
  for (std::uint32_t i = 0; i < 7; ++i) {
    EXPECT_TRUE(dark_at(m, i, 0) && dark_at(m, 0, i)) << "top-left finder, " << i;
    EXPECT_TRUE(dark_at(m, last - i, 0) && dark_at(m, last, i)) << "top-right finder, " << i;
    EXPECT_TRUE(dark_at(m, 0, last - i) && dark_at(m, i, last)) << "bottom-left finder, " << i;
  }
  EXPECT_FALSE(dark_at(m, 7, 7));  // separator
  EXPECT_TRUE(dark_at(m, 3, 3));   // finder centre
  for (std::uint32_t i = 8; i + 8 < m.size; ++i) {
    EXPECT_EQ(dark_at(m, i, 6), i % 2 == 0) << "horizontal timing, " << i;
    EXPECT_EQ(dark_at(m, 6, i), i % 2 == 0) << "vertical timing, " << i;
  }
  EXPECT_TRUE(dark_at(m, 8, m.size - 8));  // the dark module
}

struct SizeCase {
  const char* name;
  std::string text;
  std::optional<std::uint32_t> size;  // none: does not fit
};

class QrSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(QrSizes, GivesTheSmallestSymbolOrNone) {
  const auto& c = GetParam();
  const auto matrix = qr_matrix(c.text);
  ASSERT_EQ(matrix.has_value(), c.size.has_value());
  if (!matrix) return;
  EXPECT_EQ(matrix->size, *c.size);
  ASSERT_EQ(matrix->dark.size(), std::size_t{matrix->size} * matrix->size);
  expect_fixed_modules(*matrix);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QrSizes,
    testing::Values(
        SizeCase{"Empty", "", 21u}, SizeCase{"ApprovalCode", "12345678", 21u},
        SizeCase{"NulInside", std::string("a\0b", 3), 21u},
        SizeCase{"OnlyNul", std::string(1, '\0'), 21u},
        // 17 upper-case letters fit version 1 only in alphanumeric mode (14 bytes at most).
        SizeCase{"AlphanumericModeSeventeen", "HELLO WORLD $%*+-", 21u},
        SizeCase{"ByteModeSeventeen", "hello world $%*+-", 25u},
        SizeCase{"ApprovalUrl",
                 "tavrin-vouch://approve?id=0123456789abcdef0123456789abcdef&code=12345678", 37u},
        SizeCase{"UmlautsAsUtf8", "Bestätigung für Jörg", 25u},
        // Version 40 at level M: 2,331 bytes, 5,596 digits.
        SizeCase{"BytesAtTheLimit", std::string(2331, 'a'), 177u},
        SizeCase{"BytesBeyondTheLimit", std::string(2332, 'a'), std::nullopt},
        SizeCase{"ThreeThousandLetters", std::string(3000, 'a'), std::nullopt},
        SizeCase{"ThreeThousandDigits", std::string(3000, '7'), 133u},
        SizeCase{"DigitsAtTheLimit", std::string(5596, '1'), 177u},
        SizeCase{"DigitsBeyondTheLimit", std::string(5597, '1'), std::nullopt},
        SizeCase{"NulBeyondTheLimit", std::string(2332, '\0'), std::nullopt},
        SizeCase{"MebibyteOfDigits", std::string(1 << 20, '1'), std::nullopt}),
    [](const testing::TestParamInfo<SizeCase>& case_info) { return case_info.param.name; });

// A text longer than any symbol holds is refused before the encoder copies it
// or lays out its bits: the same answer, without the work.
TEST(QrMatrix, TooLongTextIsRefusedWithoutEncoding) {
  if (!test_support::AllocationProbe::available()) GTEST_SKIP() << "needs AddressSanitizer";
  for (const std::size_t length : {std::size_t{5597}, std::size_t{1} << 20}) {
    const std::string text(length, '1');
    const test_support::AllocationProbe probe;
    EXPECT_FALSE(qr_matrix(text).has_value()) << length;
    EXPECT_EQ(probe.peak_bytes(), 0u) << length;
  }
}

TEST(QrMatrix, NulIsEncodedNotCutOff) {
  const auto with_nul = qr_matrix(std::string("ab\0cd", 5));
  const auto cut = qr_matrix("ab");
  ASSERT_TRUE(with_nul && cut);
  EXPECT_NE(with_nul->dark, cut->dark);
}

TEST(QrMatrix, SameTextSameSymbol) {
  EXPECT_EQ(qr_matrix("tavrin-vouch://approve?id=1"), qr_matrix("tavrin-vouch://approve?id=1"));
  EXPECT_NE(qr_matrix("tavrin-vouch://approve?id=1"), qr_matrix("tavrin-vouch://approve?id=2"));
}

}  // namespace
