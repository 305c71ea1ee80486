/*
 * Checks how loosely typed JSON values become integers, booleans, floats, texts, lists and bytes.
 * Each text is parsed into a JSON value first and only then handed to a reader, so an expected
 * nullopt means that the reader turned down well-formed JSON; malformed JSON would throw from the
 * parse helper instead. Two tables drive flex_i64 and flex_bool one row at a time. The
 * FieldReaders tests cover the de_ functions, where a value that can't be read ends as a default
 * or as nullopt, not as an error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "json/flex.hpp"

namespace json_flex_test {
namespace {

using namespace tavrin_core::json;
using nlohmann::json;

json parse(const char* text) { return json::parse(text); }

struct I64Case {
  const char* json_text;
  // nullopt means unreadable, which is not the same as zero: the string "-0" gives 0, the empty
  // string gives nullopt.
  std::optional<std::int64_t> expected;
};

class FlexI64 : public testing::TestWithParam<I64Case> {};

TEST_P(FlexI64, ReadsNumbersAndStrictDecimalStrings) {
  // The rows have no names, only indexes, so the JSON text in the message tells which one failed.
  EXPECT_EQ(flex_i64(parse(GetParam().json_text)), GetParam().expected) << GetParam().json_text;
}

// Numbers bend and strings don't. A JSON number is cut toward zero (-1.9 gives -1) and clamped to
// the 64-bit range (1e300 gives the maximum), while a string with a fraction, an exponent or a
// value one past the range gives nullopt. White space around the digits is trimmed, Unicode spaces
// included, but not between them. The literals are split after their hex escapes because such an
// escape takes in every hex digit that follows: "\xa012" would be a single escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlexI64,
    testing::Values(I64Case{"42", 42}, I64Case{"-42", -42}, I64Case{"\" 42 \"", 42},
                    I64Case{"\"+7\"", 7}, I64Case{"\"-0\"", 0}, I64Case{"\"4 2\"", std::nullopt},
                    I64Case{"\"1.5\"", std::nullopt}, I64Case{"\"1e3\"", std::nullopt},
                    I64Case{"\"\"", std::nullopt}, I64Case{"\"-\"", std::nullopt},
                    I64Case{"\"+\"", std::nullopt}, I64Case{"\"+-1\"", std::nullopt},
                    I64Case{"\"\xc2\xa0"
                            "12\"",
                            12},  // no-break space trimmed
                    I64Case{"\"\xe3\x80\x80"
                            "5\xe2\x80\xa8\"",
                            5},                             // ideographic space, line separator
                    I64Case{"\"\xd9\xa3\"", std::nullopt},  // Arabic-Indic digit three
                    I64Case{"1.9", 1}, I64Case{"-1.9", -1},
                    I64Case{"18446744073709551615", 9223372036854775807},
                    I64Case{"1e300", 9223372036854775807}, I64Case{"-1e300", INT64_MIN},
                    I64Case{"\"9223372036854775807\"", 9223372036854775807},
                    I64Case{"\"-9223372036854775808\"", INT64_MIN},
                    I64Case{"\"9223372036854775808\"", std::nullopt},
                    I64Case{"\"-9223372036854775809\"", std::nullopt},
                    I64Case{"\"99999999999999999999999\"", std::nullopt},
                    I64Case{"null", std::nullopt}, I64Case{"true", std::nullopt},
                    I64Case{"[1]", std::nullopt}, I64Case{"{}", std::nullopt}));

struct BoolCase {
  const char* json_text;
  std::optional<bool> expected;
};

class FlexBool : public testing::TestWithParam<BoolCase> {};

TEST_P(FlexBool, ReadsBooleansNumbersAndTexts) {
  EXPECT_EQ(flex_bool(parse(GetParam().json_text)), GetParam().expected) << GetParam().json_text;
}

// A string is true only as "1" or "true" in either case; other non-empty strings are false, even "
// true", since nothing is trimmed. An integer is true when non-zero, but 1.0 and an integer too
// large for a signed 64-bit value are false.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlexBool,
    testing::Values(BoolCase{"true", true}, BoolCase{"false", false}, BoolCase{"\"TRUE\"", true},
                    BoolCase{"\"tRuE\"", true}, BoolCase{"\"1\"", true}, BoolCase{"\"0\"", false},
                    BoolCase{"\"false\"", false}, BoolCase{"\"yes\"", false},
                    BoolCase{"\" true\"", false}, BoolCase{"\"\"", std::nullopt},
                    BoolCase{"2", true}, BoolCase{"-1", true}, BoolCase{"0", false},
                    BoolCase{"1.0", false}, BoolCase{"0.5", false},
                    BoolCase{"18446744073709551615", false}, BoolCase{"null", std::nullopt},
                    BoolCase{"[]", std::nullopt}, BoolCase{"{}", std::nullopt}));

TEST(FieldReaders, FallBackInsteadOfFailing) {
  for (const char* text : {"null", "{}", "\"abc\""}) {
    EXPECT_EQ(de_flexible_i64(parse(text)), 0) << text;
    EXPECT_EQ(de_flexible_i64_opt(parse(text)), std::nullopt) << text;
  }
  EXPECT_FALSE(de_flexible_bool(parse("null")));
  EXPECT_EQ(de_flexible_bool_opt(parse("null")), std::nullopt);
}

TEST(FieldReaders, IntegerListsSkipUnreadableElements) {
  const auto mixed = parse(R"([1, "2", "x", null, 3.7, {"a": 1}])");
  // Elements that can't be read leave no gap or zero behind: six go in, three come out, with 3.7
  // cut to 3.
  EXPECT_EQ(de_flexible_i64_vec(mixed), (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_TRUE(de_flexible_i64_vec(parse("null")).empty());
  // A string is not split at its commas; it is no list at all and gives an empty one.
  EXPECT_TRUE(de_flexible_i64_vec(parse("\"1,2\"")).empty());
  EXPECT_EQ(de_flexible_i64_vec_opt(parse("null")), std::nullopt);
  // An empty list stays apart from null, which the line above reads as nullopt.
  EXPECT_EQ(de_flexible_i64_vec_opt(parse("[]")), std::vector<std::int64_t>{});
  EXPECT_EQ(de_flexible_i64_vec_opt(mixed), (std::vector<std::int64_t>{1, 2, 3}));
}

TEST(FieldReaders, FloatsFromNumbersAndTexts) {
  EXPECT_EQ(de_flexible_f64_opt(parse("\" 2.5 \"")), 2.5);
  EXPECT_EQ(de_flexible_f64_opt(parse("3")), 3.0);
  EXPECT_EQ(de_flexible_f64_opt(parse("-0.25")), -0.25);
  EXPECT_EQ(de_flexible_f64_opt(parse("\"1e3\"")), 1000.0);
  EXPECT_EQ(de_flexible_f64_opt(parse("\"+.5\"")), 0.5);
  EXPECT_EQ(de_flexible_f64_opt(parse("\"-Infinity\"")), -INFINITY);
  // NaN is unequal even to itself, so EXPECT_EQ could not check this one.
  EXPECT_TRUE(std::isnan(de_flexible_f64_opt(parse("\"NaN\"")).value()));
  // Hex and "nan(1)" are forms that strtod accepts, so a reader built on it alone would fail here.
  for (const char* text :
       {"true", "\"abc\"", "\"0x10\"", "\"nan(1)\"", "\"1e\"", "\"--1\"", "\"\"", "null", "[]"})
    EXPECT_EQ(de_flexible_f64_opt(parse(text)), std::nullopt) << text;
}

TEST(FieldReaders, TextFromAnyScalar) {
  EXPECT_EQ(de_string_or_default(parse("\" as is \"")), " as is ");
  EXPECT_EQ(de_string_or_default(parse("42")), "42");
  EXPECT_EQ(de_string_or_default(parse("-7")), "-7");
  EXPECT_EQ(de_string_or_default(parse("0.1")), "0.1");
  EXPECT_EQ(de_string_or_default(parse("true")), "true");
  EXPECT_EQ(de_string_or_default(parse("null")), "");
  EXPECT_EQ(de_string_or_default(parse("{\"a\":1}")), "");
}

TEST(FieldReaders, Base64BytesOnlyInCanonicalPaddedForm) {
  EXPECT_EQ(de_optional_b64_bytes(parse("\"AAEC\"")), (std::vector<std::uint8_t>{0, 1, 2}));
  // Three characters and one "=" carry 18 bits for 16 bits of data. In "AAF=" the two spare bits
  // are not zero (F is 000101), so it is not the canonical form. "AAE" lacks its padding, and an
  // empty string gives nullopt, not an empty list of bytes.
  for (const char* text : {"\"AAE\"", "\"\"", "5", "\"AA EC\"", "\"AAF=\"", "null"})
    EXPECT_EQ(de_optional_b64_bytes(parse(text)), std::nullopt) << text;
}

}  // namespace
}  // namespace json_flex_test
