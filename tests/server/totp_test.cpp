// The stand-in server's one-time codes against the published test values
// (RFC 6238 appendix B, SHA-1; RFC 4648 section 10).
#include <gtest/gtest.h>

#include "server/totp.hpp"

namespace totp_test {
namespace {

using tavrin_test::base32;
using tavrin_test::totp_code;
using tavrin_test::totp_matches;

// These 20 characters are the secret's raw bytes, not its base32 form.
constexpr const char* kRfcKey = "12345678901234567890";

TEST(Totp, MatchesThePublishedEightDigitValues) {
  struct Case {
    std::int64_t time;
    const char* code;
  };
  // 59 is the last second of step 1. 1111111109 and 1111111111 lie on either side of a step
  // boundary, and 20000000000 does not fit in 32 bits.
  const Case cases[] = {{59, "94287082"},         {1111111109, "07081804"},
                        {1111111111, "14050471"}, {1234567890, "89005924"},
                        {2000000000, "69279037"}, {20000000000, "65353130"}};
  for (const auto& c : cases) EXPECT_EQ(totp_code(kRfcKey, c.time, 8), c.code) << c.time;
}

TEST(Totp, AcceptsOneStepOfDriftEitherWayAndSixDigitsOnly) {
  // This time is an exact multiple of 30, the first second of its step, so 30 seconds either way
  // is the neighbouring step and 60 seconds back is two steps away.
  const std::int64_t now = 1234567890;
  // Six digits are the tail of the eight-digit value 89005924, with the leading zeros kept.
  EXPECT_EQ(totp_code(kRfcKey, now), "005924");
  EXPECT_TRUE(totp_matches(kRfcKey, now, totp_code(kRfcKey, now)));
  EXPECT_TRUE(totp_matches(kRfcKey, now, totp_code(kRfcKey, now - 30)));
  EXPECT_TRUE(totp_matches(kRfcKey, now, totp_code(kRfcKey, now + 30)));
  EXPECT_FALSE(totp_matches(kRfcKey, now, totp_code(kRfcKey, now - 60)));
  EXPECT_FALSE(totp_matches(kRfcKey, now, "89005924"));
  EXPECT_FALSE(totp_matches(kRfcKey, now, ""));
}

// Lengths 0 to 6 reach each possible remainder: 3, 1, 4 and 2 left-over bits for one to four
// bytes, and none for five.
TEST(Base32, MatchesThePublishedValues) {
  EXPECT_EQ(base32(""), "");
  EXPECT_EQ(base32("f"), "MY");
  EXPECT_EQ(base32("fo"), "MZXQ");
  EXPECT_EQ(base32("foo"), "MZXW6");
  EXPECT_EQ(base32("foob"), "MZXW6YQ");
  EXPECT_EQ(base32("fooba"), "MZXW6YTB");
  EXPECT_EQ(base32("foobar"), "MZXW6YTBOI");
}

}  // namespace
}  // namespace totp_test
