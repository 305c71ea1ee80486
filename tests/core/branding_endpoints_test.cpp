// The theme and the brand logo over loopback against the stand-in server: the
// logo is raw bytes without token or envelope, bounded in size.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "api/theme.hpp"
#include "endpoint_test_support.hpp"
#include "server/theme_store.hpp"

namespace branding_endpoints_test {
namespace {

using namespace tavrin_core::net::api_client;
using namespace tavrin_test::endpoints;
using tavrin_core::api::kBrandLogoMaxBytes;
using tavrin_core::api::responses::ThemeResponse;
using tavrin_test::Override;
using tavrin_test::StateData;
using tavrin_test::ThemeData;

using Bytes = std::vector<std::uint8_t>;

// Copies by the string's length, so NUL bytes survive, and the conversion to uint8_t keeps 0xff as
// 255 even where char is signed.
Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

class BrandingEndpointsTest : public EndpointTest {
 protected:
  // Changes the server's state instead of scripting an answer, so the server produces the logo
  // itself. A later call in the same test replaces the size.
  void serve_logo_of_size(std::size_t size) {
    with_state([&](StateData& data) {
      auto& theme = data.area<ThemeData>();
      theme.oversized_logo = true;
      theme.oversized_logo_bytes = size;
    });
  }
};

TEST_F(BrandingEndpointsTest, ThemeIsReadWithTheToken) {
  const auto theme = api::theme(client());
  ASSERT_TRUE(theme) << outcome(theme);
  EXPECT_EQ(*theme, (ThemeResponse{"Tavrin", "light", "blue"}));
  const auto sent = last_request("theme");
  EXPECT_EQ(sent.method, "GET");
  // Compared as a whole string, so an extra parameter or a different order fails too.
  EXPECT_EQ(sent.raw_query, std::string("mod=") + kModule + "/theme&area=frontend");
  EXPECT_EQ(sent.body, "");
  EXPECT_EQ(sent.header("Authorization"),
            std::string("Bearer ") + tavrin_test::support::kAnnaToken);
}

TEST_F(BrandingEndpointsTest, ThemeAnswersDecodeOrFail) {
  // Missing members and null both read as nullopt, and of a repeated key the last value counts.
  // Data that is null, absent or an array is refused, as is a member of the wrong type.
  const struct {
    const char* answer;
    std::optional<ThemeResponse> expected;  // none: Decoding
  } cases[] = {
      {R"({"success":true,"data":{"theme_name":"Nord","theme_mode":null}})",
       ThemeResponse{"Nord", std::nullopt, std::nullopt}},
      {R"({"success":true,"data":{}})", ThemeResponse{}},
      {R"({"success":true,"data":{"theme_mode":"dark","theme_mode":"light"}})",
       ThemeResponse{std::nullopt, "light", std::nullopt}},
      {R"({"success":true,"data":[]})", std::nullopt},
      {R"({"success":true,"data":null})", std::nullopt},
      {R"({"success":true})", std::nullopt},
      {R"({"success":true,"data":{"accent_theme":7}})", std::nullopt},
  };
  for (const auto& c : cases) {
    script("theme", {.body = c.answer, .times = 1});
    const auto theme = api::theme(client());
    if (c.expected) {
      // Stops the test here on failure, because the next line dereferences the result.
      ASSERT_TRUE(theme) << c.answer << ": " << outcome(theme);
      EXPECT_EQ(*theme, *c.expected) << c.answer;
    } else {
      ASSERT_FALSE(theme) << c.answer;
      EXPECT_TRUE(std::holds_alternative<Decoding>(theme.error())) << outcome(theme);
    }
  }
}

TEST_F(BrandingEndpointsTest, LogoIsTheRawPngWithoutToken) {
  const auto logo = api::brand_logo(client());
  ASSERT_TRUE(logo) << outcome(logo);
  EXPECT_EQ(*logo, bytes_of(tavrin_test::default_logo_png()));
  const auto sent = last_request("brand_logo");
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.raw_query, std::string("mod=") + kModule + "/brand_logo&area=frontend");
  // The theme request from the same fixture's client does carry a Bearer token, so leaving it out
  // belongs to this call and not to the client.
  EXPECT_FALSE(sent.header("Authorization").has_value());
  EXPECT_EQ(sent.header("Accept-Language"), "de");
}

TEST_F(BrandingEndpointsTest, LogoBodyIsTakenAsItComes) {
  const std::string envelope = R"({"success":false,"error":"Not allowed."})";
  // The length is given because construction from a plain literal would stop at the NUL and keep
  // two bytes instead of five.
  const std::string binary("\xff\xfe\x00\x01\xc3", 5);  // not UTF-8, with a NUL
  // The refusal envelope comes back as plain bytes: its success flag is not looked at, since the
  // logo call expects no envelope.
  for (const std::string& body : {std::string(), envelope, binary}) {
    script("brand_logo", {.body = body, .times = 1});
    const auto logo = api::brand_logo(client());
    ASSERT_TRUE(logo) << outcome(logo);
    EXPECT_EQ(*logo, bytes_of(body));
  }
}

TEST_F(BrandingEndpointsTest, LogoErrorStatusesAreMapped) {
  // None of these bodies yields a usable error text. The first four kinds then carry nullopt,
  // while a 500 gets a fixed text with its status number.
  const std::vector<ErrorCase> cases{
      {"NotFound", {.status = 404, .body = "<html>missing</html>"}, NotFound{std::nullopt}},
      {"Unauthorized",
       {.status = 401, .body = R"({"error":"x-unknown"})"},
       Unauthorized{std::nullopt}},
      {"Forbidden", {.status = 403, .body = "\xff"}, Forbidden{std::nullopt}},
      {"RateLimited", {.status = 429, .body = ""}, RateLimited{std::nullopt}},
      {"Server", {.status = 500, .body = "oops"}, Server{"Server-Fehler (500)"}},
  };
  for (const auto& c : cases) {
    // The table is const, so the single-use limit is set on a copy.
    Override answer = c.answer;
    answer.times = 1;
    script("brand_logo", answer);
    const auto logo = api::brand_logo(client());
    ASSERT_FALSE(logo) << c.name;
    EXPECT_EQ(logo.error(), c.expected) << c.name << ": " << outcome(logo);
  }
}

TEST_F(BrandingEndpointsTest, LogoUpToTheBoundIsKept) {
  serve_logo_of_size(kBrandLogoMaxBytes);
  const auto logo = api::brand_logo(client());
  ASSERT_TRUE(logo) << outcome(logo);
  // The bound is inclusive: a body of exactly this size is accepted whole.
  EXPECT_EQ(logo->size(), kBrandLogoMaxBytes);
  EXPECT_EQ(Bytes(logo->begin(), logo->begin() + 8),
            bytes_of(tavrin_test::default_logo_png().substr(0, 8)));
}

TEST_F(BrandingEndpointsTest, OversizedLogoIsRefusedNotHeld) {
  // One size is a single byte too large, the other is 64 << 20 = 67108864 bytes, sixteen times the
  // bound of 4194304.
  for (const std::size_t size : {kBrandLogoMaxBytes + 1, std::size_t{64} << 20}) {
    serve_logo_of_size(size);
    const auto logo = api::brand_logo(client());
    ASSERT_FALSE(logo) << size;
    // The message names the bound and not the size received, so both passes expect the same text.
    EXPECT_EQ(logo.error(), ApiError{Network{"response body exceeds 4194304 bytes"}})
        << outcome(logo);
  }
}

TEST_F(BrandingEndpointsTest, ThemeErrorsPassThrough) {
  // Only the theme call takes these cases; the logo has its own error table above because its body
  // is not read as an envelope.
  for (const auto& c : common_error_cases()) {
    expect_passed_through({{"theme", [](const ApiClient& cl) { return error_of(api::theme(cl)); }}},
                          c);
  }
}

}  // namespace
}  // namespace branding_endpoints_test
