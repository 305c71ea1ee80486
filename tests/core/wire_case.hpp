#pragma once
// One decoding case of a wire record: a small JSON fixture and either the record
// it must give or the exact error text it must fail with.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "json/record.hpp"

namespace tavrin_test {

template <class T>
struct WireCase {
  const char* name;
  const char* json_text;
  std::optional<T> expected;  // none: decoding fails with `error`
  const char* error = "";

  friend void PrintTo(const WireCase& c, std::ostream* out) { *out << c.json_text; }
};

template <class T>
void expect_wire_case(const WireCase<T>& c) {
  auto decoded = tavrin_core::json::decode_text<T>(c.json_text);
  if (c.expected) {
    ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
    EXPECT_EQ(decoded.value(), *c.expected);
  } else {
    ASSERT_FALSE(decoded.has_value()) << "decoded although it should fail";
    EXPECT_EQ(decoded.error().message, c.error);
  }
}

struct WireCaseName {
  template <class P>
  std::string operator()(const testing::TestParamInfo<P>& info) const {
    return info.param.name;
  }
};

}  // namespace tavrin_test

// A parameterised suite over WireCase<Type>; cases come from `cases`.
#define TAVRIN_WIRE_SUITE(Suite, Type, cases)                                  \
  class Suite : public testing::TestWithParam<tavrin_test::WireCase<Type>> {}; \
  TEST_P(Suite, Decodes) { tavrin_test::expect_wire_case(GetParam()); }        \
  INSTANTIATE_TEST_SUITE_P(Cases, Suite, testing::ValuesIn(cases), tavrin_test::WireCaseName{})
