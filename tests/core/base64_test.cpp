/*
 * Checks which texts decode accepts and that encode's output is among them. A table sends each
 * text through decode under one Form and compares the result with exact bytes or with nullopt for
 * a refusal. A round trip then feeds encode's output back into decode, over more lengths than the
 * table holds.
 */
#include "base64.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace base64_test {
namespace {

using tavrin_core::base64::Bytes;
using tavrin_core::base64::decode;
using tavrin_core::base64::encode;
using tavrin_core::base64::Form;

struct DecodeCase {
  const char* text;
  Form form;
  // An engaged but empty Bytes is a successful decode without data and does not compare equal to
  // nullopt.
  std::optional<Bytes> expected;
};

class Base64Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Base64Decode, AcceptsOnlyTheCanonicalText) {
  const auto& c = GetParam();
  EXPECT_EQ(decode(c.text, c.form), c.expected) << c.text;
}

// AAE= and AAF= differ only in spare bits: three symbols carry 18 bits, two bytes use 16, and E
// (000100) ends in 00 while F (000101) ends in 01. The literals with \xc1 are split because A and
// E are hex digits and would lengthen the escape.
INSTANTIATE_TEST_SUITE_P(
    Forms, Base64Decode,
    testing::Values(DecodeCase{"AAEC", Form::StandardPadded, Bytes{0, 1, 2}},
                    DecodeCase{"AAE=", Form::StandardPadded, Bytes{0, 1}},
                    DecodeCase{"", Form::StandardPadded, Bytes{}},
                    DecodeCase{"AAE", Form::StandardPadded, std::nullopt},   // padding missing
                    DecodeCase{"AAF=", Form::StandardPadded, std::nullopt},  // unused bits set
                    DecodeCase{"AA==AA==", Form::StandardPadded,
                               std::nullopt},                                 // data after padding
                    DecodeCase{"AA E=", Form::StandardPadded, std::nullopt},  // white space
                    DecodeCase{"AAE==", Form::StandardPadded, std::nullopt},  // too much padding
                    DecodeCase{"+/8=", Form::StandardPadded, Bytes{0xfb, 0xff}},
                    DecodeCase{"-_8=", Form::StandardPadded, std::nullopt},  // wrong alphabet
                    DecodeCase{"AAE", Form::StandardUnpadded, Bytes{0, 1}},
                    DecodeCase{"AAE=", Form::StandardUnpadded, std::nullopt},
                    DecodeCase{"-_8", Form::UrlUnpadded, Bytes{0xfb, 0xff}},
                    DecodeCase{"+/8", Form::UrlUnpadded, std::nullopt},
                    DecodeCase{"A", Form::UrlUnpadded, std::nullopt},
                    DecodeCase{"E\xc1"
                               "AE",
                               Form::UrlUnpadded, std::nullopt},  // byte above 0x7f
                    DecodeCase{"E\xc1"
                               "AE",
                               Form::StandardUnpadded, std::nullopt}));

TEST(Base64Encode, RoundTripsEveryLengthInEveryForm) {
  for (Form form : {Form::StandardPadded, Form::StandardUnpadded, Form::UrlUnpadded}) {
    Bytes bytes;
    for (int length = 0; length < 40; ++length) {
      const std::string text = encode(bytes, form);
      EXPECT_EQ(decode(text, form), bytes) << text;
      // Added after the check, so the empty input is tested first and lengths run to 39. The cast
      // wraps at length 16, where 0xf0 + 16 = 0x100 becomes 0x00.
      bytes.push_back(static_cast<std::uint8_t>(0xf0 + length));
    }
  }
}

}  // namespace
}  // namespace base64_test
