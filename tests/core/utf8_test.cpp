/*
 * Checks that well-formed UTF-8 passes through to_valid_lossy unchanged and that broken sequences
 * are replaced by U+FFFD, comparing whole strings from one table.
 */
#include "utf8.hpp"

#include <gtest/gtest.h>

namespace utf8_test {
namespace {

using tavrin_core::utf8::to_valid_lossy;

struct Utf8Case {
  std::string input;
  std::string expected;
};

class Utf8Lossy : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Lossy, ReplacesEachMaximalInvalidSubpartOnce) {
  EXPECT_EQ(to_valid_lossy(GetParam().input), GetParam().expected);
}

// The UTF-8 bytes of U+FFFD, held as a std::string so that the rows can join it to literals with
// +.
const std::string R = "\xEF\xBF\xBD";

// The literal after \xFF is split because a hex escape would take the following "b" as another
// digit. The last row passes its length, since a plain literal would end at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Lossy,
    testing::Values(Utf8Case{"plain ascii", "plain ascii"},
                    Utf8Case{"J\xC3\xB6rg \xE2\x82\xAC \xF0\x9F\x98\x80",
                             "J\xC3\xB6rg \xE2\x82\xAC \xF0\x9F\x98\x80"},
                    Utf8Case{"a\xFF"
                             "b",
                             "a" + R + "b"},
                    Utf8Case{"\xC3", R},  // truncated at the end
                    Utf8Case{"\xE2\x82"
                             "x",
                             R + "x"},                    // truncated three-byte form: one mark
                    Utf8Case{"\xC0\xAF", R + R},          // overlong: lead and tail each
                    Utf8Case{"\xED\xA0\x80", R + R + R},  // surrogate
                    Utf8Case{"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
                    Utf8Case{"\x80\x80", R + R},
                    Utf8Case{std::string("a\0b", 3), std::string("a\0b", 3)}));

}  // namespace
}  // namespace utf8_test
