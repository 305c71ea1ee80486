// The strict document reader: what the ordinary reader lets through silently
// (a repeated key, a byte-order mark, trailing text) must fail here, and a
// clean document must come back unchanged.
#include <gtest/gtest.h>

#include <string>

#include "core/wire_case.hpp"
#include "json/strict.hpp"

namespace json_strict_test {
namespace {

using tavrin_core::json::parse_strict;
using namespace std::string_literals;

// The text is a std::string because two cases carry a NUL byte: with the s suffix NulThenText
// keeps all its 15 bytes, where a C string would end after the first 7.
struct StrictCase {
  const char* name;
  std::string text;
  bool accepted;
  const char* error_part = "";  // a part of the refusal's text
};

class StrictReading : public testing::TestWithParam<StrictCase> {};

// An accepted text is also read by the ordinary parser, so nothing may be lost or altered on the
// way. For a refused text only a part of the message has to match, which leaves the rest of the
// wording free.
TEST_P(StrictReading, AcceptsOnlyOneCleanDocument) {
  const auto& c = GetParam();
  const auto parsed = parse_strict(c.text);
  if (c.accepted) {
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    // What the strict reader builds equals what the ordinary reader builds.
    EXPECT_EQ(parsed.value(), nlohmann::json::parse(c.text));
  } else {
    ASSERT_FALSE(parsed.has_value()) << "accepted " << c.text;
    EXPECT_NE(parsed.error().find(c.error_part), std::string::npos) << parsed.error();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrictReading,
    testing::Values(
        StrictCase{"Object", R"({"a":1,"b":[true,null,"x"],"c":{"d":-2.5}})", true},
        StrictCase{"Array", R"([1,{"a":{}},[]])", true}, StrictCase{"Scalar", R"("text")", true},
        StrictCase{"SurroundingWhiteSpace", " \r\n\t{\"a\":1}\n\n ", true},
        StrictCase{"SameKeyInSiblingObjects", R"([{"a":1},{"a":2}])", true},
        StrictCase{"SameKeyAtTwoDepths", R"({"a":{"a":1}})", true},
        StrictCase{"KeysDifferingInCase", R"({"a":1,"A":2})", true},
        StrictCase{"UnsignedBeyondSigned", R"({"n":18446744073709551615})", true},
        StrictCase{"DuplicateTopLevel", R"({"a":1,"a":1})", false, "duplicate field `a`"},
        StrictCase{"DuplicateNested", R"({"x":[{"k":1,"y":{"a":null,"a":{}}}]})", false,
                   "duplicate field `a`"},
        StrictCase{"DuplicateThroughEscape", R"({"a":1,"\u0061":2})", false, "duplicate field `a`"},
        StrictCase{"ByteOrderMark", "\xEF\xBB\xBF{\"a\":1}", false, "byte-order mark"},
        StrictCase{"SecondDocument", R"({"a":1} {"b":2})", false, "parse error"},
        StrictCase{"TrailingCharacter", R"({"a":1}x)", false, "parse error"},
        StrictCase{"NulThenText", "{\"a\":1}\0{\"b\":2}"s, false, "NUL byte"},
        StrictCase{"NulInString", "{\"a\":\"x\0y\"}"s, false, "NUL byte"},
        StrictCase{"NonJsonSpaceAfter", "{\"a\":1}\xC2\xA0", false, "parse error"},
        StrictCase{"Empty", "", false, "parse error"},
        StrictCase{"Truncated", R"({"a":[1,2)", false, "parse error"},
        StrictCase{"InvalidUtf8InString", "{\"a\":\"\xFF\"}", false, "parse error"},
        StrictCase{"Comment", "{\"a\":1 /* no */}", false, "parse error"},
        StrictCase{"NumberOutOfRange", R"({"a":1e999})", false, "out_of_range"}),
    tavrin_test::WireCaseName{});

TEST(StrictReading, RefusesNestingBeyondTheBound) {
  // nested(2) gives [[]], so the depth is the number of arrays open at the innermost point.
  const auto nested = [](std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  };
  // The bound itself still passes and one level more does not; the pair pins the limit from both
  // sides.
  EXPECT_TRUE(parse_strict(nested(tavrin_core::json::kStrictMaxDepth)).has_value());
  const auto deep = parse_strict(nested(tavrin_core::json::kStrictMaxDepth + 1));
  ASSERT_FALSE(deep.has_value());
  EXPECT_NE(deep.error().find("nesting deeper than"), std::string::npos);
  // Far beyond the bound the refusal comes early, without building the rest.
  EXPECT_FALSE(parse_strict(nested(1'000'000)).has_value());
  // Objects count as levels too: this text opens three, the outermost one, the value of a and the
  // value of b, so a limit of 3 takes it and a limit of 2 does not.
  EXPECT_TRUE(parse_strict(R"({"a":{"b":{}}})", 3).has_value());
  EXPECT_FALSE(parse_strict(R"({"a":{"b":{}}})", 2).has_value());
}

}  // namespace
}  // namespace json_strict_test
