// Server discovery: the strict document decoder (duplicate keys, byte-order
// mark, trailing text, types, array forms, absent members) and the plain GET
// against the stand-in server with its malformed variants.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "allocation_probe.hpp"
#include "api/discovery.hpp"
#include "diag.hpp"
#include "net/api_client.hpp"
#include "server/discovery_document.hpp"
#include "server/stand_in_server.hpp"

namespace discovery_test {
namespace {

using namespace tavrin_core::net::api_client;
namespace api = tavrin_core::api;
using api::responses::BrandConfig;
using api::responses::ColorPalette;
using api::responses::DiscoveryColors;
using api::responses::DiscoveryTheme;
using api::responses::ServerDiscovery;
using tavrin_test::DiscoveryVariant;

// One row of the decoder table. If `expected` is set the text must decode to exactly that value
// and `error` is not looked at; otherwise `error` must occur somewhere in the message.
struct DecodeCase {
  const char* name;
  std::string text;
  std::optional<ServerDiscovery> expected;  // none: Decoding containing `error`
  const char* error = "";
};

class DiscoveryDecoding : public testing::TestWithParam<DecodeCase> {};

// Success rows compare the whole document, so a member that is filled by mistake fails as well as
// one that is missing.
TEST_P(DiscoveryDecoding, DecodesOrFails) {
  const auto& c = GetParam();
  const auto result = api::decode_discovery(c.text);
  if (c.expected) {
    ASSERT_TRUE(result) << describe(result.error());
    EXPECT_EQ(result.value(), *c.expected);
    // A success row ends here; everything below handles the failing rows.
    return;
  }
  ASSERT_FALSE(result) << "decoded although it should fail";
  const auto* decoding = std::get_if<Decoding>(&result.error());
  // `get_if` gives null when the error is another alternative, so the test has to stop before the
  // message is read.
  ASSERT_NE(decoding, nullptr) << describe(result.error());
  // Only a fragment is compared, which leaves the rest of the parser's wording free.
  EXPECT_NE(decoding->message.find(c.error), std::string::npos) << decoding->message;
}

// Members that are not named keep their defaults, which is what the decoder has to produce for
// absent ones.
ServerDiscovery with_theme(DiscoveryTheme theme) { return {.theme = std::move(theme)}; }

ServerDiscovery with_light(ColorPalette light) {
  return with_theme({.colors = {.light = std::move(light)}});
}

// Expected value of the "Full" row. It fixes three fine points: an empty `dark_logo_url` stays an
// empty string, the blanks around the footer text are not trimmed, and a null `theme_name` becomes
// an absent value. The dark palette sets only one color to show that the others may be missing.
const ServerDiscovery kFull{
    .system = "TAVRIN Groupware",
    .config = {.company_name = "Firma",
               .logo_url = "/l.svg",
               .dark_logo_url = "",
               .login_background = "/bg.jpg",
               .favicon_url = "/f.ico",
               .footer_text = "  Fuß  "},
    .theme = {
        .accent_theme = "blue",
        .theme_name = std::nullopt,
        .theme_mode = "dark",
        .colors = {
            .light = {.primary = "#111", .primary_dark = "#222", .accent = "#333", .brown = "#444"},
            .dark = {.primary = "#555"}}}};

INSTANTIATE_TEST_SUITE_P(
    Cases, DiscoveryDecoding,
    testing::Values(
        DecodeCase{"Full",
                   R"({"system":"TAVRIN Groupware","config":{"company_name":"Firma",)"
                   R"("logo_url":"/l.svg","dark_logo_url":"","login_background":"/bg.jpg",)"
                   R"("favicon_url":"/f.ico","footer_text":"  Fuß  ","extra":{"a":[1]}},)"
                   R"("theme":{"accent_theme":"blue","theme_name":null,"theme_mode":"dark",)"
                   R"("colors":{"light":{"primary":"#111","primary-dark":"#222",)"
                   R"("accent":"#333","brown":"#444"},"dark":{"primary":"#555"}}}})",
                   kFull},
        DecodeCase{"EmptyObject", "{}", ServerDiscovery{}},
        DecodeCase{"EmptyArray", "[]", ServerDiscovery{}},
        DecodeCase{"WhiteSpaceAround", " \t\r\n{}\n ", ServerDiscovery{}},
        DecodeCase{"ArrayForms", R"(["sys",["Firma","/l.svg"],["a","b","c",[["1","2","3","4"]]]])",
                   ServerDiscovery{.system = "sys",
                                   .config = {.company_name = "Firma", .logo_url = "/l.svg"},
                                   .theme = {.accent_theme = "a",
                                             .theme_name = "b",
                                             .theme_mode = "c",
                                             .colors = {.light = {"1", "2", "3", "4"}}}}},
        DecodeCase{"ThemeArrayWithoutColors", R"({"theme":[null,null,"light"]})",
                   with_theme({.theme_mode = "light"})},
        DecodeCase{"EmptyConfigArray", R"({"config":[]})", ServerDiscovery{}},
        DecodeCase{"EnvelopeShapedSkipped", R"({"success":true,"data":{"system":"x"}})",
                   ServerDiscovery{}},
        DecodeCase{"NullAccentIsAbsent", R"({"theme":{"colors":{"light":{"accent":null}}}})",
                   ServerDiscovery{}},
        DecodeCase{"UnderscoreKeySkipped",
                   R"({"theme":{"colors":{"light":{"primary_dark":"#1"}}}})", ServerDiscovery{}},
        DecodeCase{"KeysAreCaseSensitive",
                   R"({"System":"x","theme":{"colors":{"light":{"Primary":"#1"}}}})",
                   ServerDiscovery{}},
        DecodeCase{"EscapedKeyMatches",
                   R"({"theme":{"colors":{"light":{"primary\u002ddark":"#2"}}}})",
                   with_light({.primary_dark = "#2"})},
        DecodeCase{"MissingColorsAllAbsent", R"({"theme":{"theme_name":"t"}})",
                   with_theme({.theme_name = "t"})},
        // Failures.
        DecodeCase{"NullLogoUrl", R"({"config":{"logo_url":null}})", std::nullopt,
                   "invalid type: null, expected a string"},
        DecodeCase{"NullSystem", R"({"system":null})", std::nullopt, "expected a string"},
        DecodeCase{"NumberAsText", R"({"config":{"company_name":5}})", std::nullopt,
                   "expected a string"},
        DecodeCase{"NumberAsColor", R"({"theme":{"colors":{"dark":{"brown":1}}}})", std::nullopt,
                   "expected a string"},
        DecodeCase{"NullColors", R"({"theme":{"colors":null}})", std::nullopt,
                   "expected struct DiscoveryColors"},
        DecodeCase{"NullPalette", R"({"theme":{"colors":{"light":null}}})", std::nullopt,
                   "expected struct ColorPalette"},
        DecodeCase{"ScalarConfig", R"({"config":"x"})", std::nullopt,
                   "expected struct BrandConfig"},
        DecodeCase{"NullDocument", "null", std::nullopt, "expected struct ServerDiscovery"},
        DecodeCase{"StringDocument", R"("config")", std::nullopt,
                   "expected struct ServerDiscovery"},
        DecodeCase{"EmptyThemeArray", R"({"theme":[]})", std::nullopt,
                   "struct DiscoveryTheme with 4 elements"},
        DecodeCase{"ShortPaletteArray", R"({"theme":{"colors":{"dark":["1","2","3"]}}})",
                   std::nullopt, "struct ColorPalette with 4 elements"},
        DecodeCase{"LongDocumentArray", R"(["a",{},{},1])", std::nullopt, "invalid length"},
        DecodeCase{"DuplicateAtTopLevel", R"({"system":"a","system":"b"})", std::nullopt,
                   "duplicate field `system`"},
        DecodeCase{"DuplicateInPalette",
                   R"({"theme":{"colors":{"light":{"primary":"#1","primary":"#2"}}}})",
                   std::nullopt, "duplicate field `primary`"},
        DecodeCase{"DuplicateInSkippedMember", R"({"extra":[{"k":1,"k":2}]})", std::nullopt,
                   "duplicate field `k`"},
        DecodeCase{"DuplicateAfterEscaping", R"({"system":"a","sys\u0074em":"b"})", std::nullopt,
                   "duplicate field `system`"},
        DecodeCase{"ByteOrderMark", "\xEF\xBB\xBF{}", std::nullopt, "byte-order mark"},
        DecodeCase{"TwoDocuments", "{} {}", std::nullopt, "line 1, column 4"},
        DecodeCase{"TrailingComma", R"({"system":"a",})", std::nullopt, "parse error"},
        DecodeCase{"Empty", "", std::nullopt, "parse error"},
        DecodeCase{"Html", "<html></html>", std::nullopt, "parse error"},
        DecodeCase{"Comment", "{} // x", std::nullopt, "parse error"}),
    [](const testing::TestParamInfo<DecodeCase>& case_info) { return case_info.param.name; });

// The document is checked whole but only what the decoder reads is kept: a
// megabyte of unlisted values costs less memory than its own text.
TEST(DiscoveryMemory, UnlistedMembersAreCheckedButNotBuilt) {
  // The probe can measure only in a build with AddressSanitizer; elsewhere the test is skipped,
  // not passed.
  if (!test_support::AllocationProbe::available()) GTEST_SKIP() << "needs AddressSanitizer";
  std::string junk;
  // Each round adds 11 bytes, an empty array and a small object, so the text grows to about 1.1
  // million bytes. Many tiny containers are the costly case for a decoder that builds a tree.
  for (int i = 0; i < 100'000; ++i) junk += R"([],{"k":1},)";
  // The junk ends with a comma, so one more element has to follow before the array closes; here it
  // is the 0. `config` comes after the junk to show that reading resumes correctly behind a
  // skipped member.
  const std::string text =
      R"({"system":"S","extra":[)" + junk + R"(0],"config":{"logo_url":"/l"}})";
  // Declared outside the block because the probe and the result are gone by the time the limit is
  // checked.
  std::size_t peak = 0;
  {
    // Started only after the text has been built, so that the peak reflects the decoding.
    const test_support::AllocationProbe probe;
    const auto result = api::decode_discovery(text);
    // Read before the checks below, which may allocate for their own messages.
    peak = probe.peak_bytes();
    ASSERT_TRUE(result) << describe(result.error());
    EXPECT_EQ(result->system, "S");
    EXPECT_EQ(result->config.logo_url, "/l");
  }
  // The limit is about 275,000 bytes; building all 200,000 skipped containers would not fit into
  // it.
  EXPECT_LT(peak, text.size() / 4) << "of a text of " << text.size() << " bytes";
  // The skipped part is still read strictly.
  const auto repeated = api::decode_discovery(R"({"extra":[)" + junk + R"({"k":1,"k":2}]})");
  // The same junk now ends in an object with a repeated key. Had the decoder merely jumped over
  // `extra`, this text would decode.
  ASSERT_FALSE(repeated);
  EXPECT_EQ(describe(repeated.error()), "Decoding: duplicate field `k`");
}

// ---- over loopback ----

class DiscoveryLoopback : public testing::Test {
 protected:
  // The extra slashes at the end of the base address are deliberate: the request target checked
  // below has a single leading slash, so the client has to remove them before it joins the path.
  ApiClient client(std::optional<std::string> token = std::nullopt) const {
    return ApiClient::with_token(server_.base_url() + "//", std::move(token));
  }
  // GoogleTest builds a new fixture for each test, so recorded requests and scripted answers do
  // not carry over.
  tavrin_test::StandInServer server_;
};

TEST_F(DiscoveryLoopback, ReadsTheServersDocumentWithoutToken) {
  // The client is given a token on purpose; the missing Authorization header below then proves
  // that discovery leaves it out, and not that there was none to send.
  const auto result = api::discover(client("held-token"));
  ASSERT_TRUE(result) << describe(result.error());
  EXPECT_EQ(result->system, "TAVRIN");
  EXPECT_EQ(result->config.company_name, "TAVRIN Demo");
  // The document spells this key `primary-dark`, with a hyphen; the member name has an underscore.
  EXPECT_EQ(result->theme.colors.light.primary_dark, "#0b3d91");
  EXPECT_EQ(result->theme.colors.dark.brown, "#a47551");

  const auto sent = server_.requests().for_path(tavrin_test::kDiscoveryPath);
  // Exactly one request: no retry and no second probe of another path.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "GET");
  EXPECT_EQ(sent[0].target, "/mod-api/settings/config");
  EXPECT_EQ(sent[0].header("Authorization"), std::nullopt);
  EXPECT_EQ(sent[0].header("Accept-Language"), "de");
  // A plain GET carries no body.
  EXPECT_TRUE(sent[0].body.empty());
}

TEST_F(DiscoveryLoopback, MalformedVariantsAreDecodingErrors) {
  // All four are answered over a working connection, so the error has to come from decoding and
  // not from the transport.
  for (const auto variant : {DiscoveryVariant::DuplicateKey, DiscoveryVariant::ByteOrderMark,
                             DiscoveryVariant::TrailingText, DiscoveryVariant::Html}) {
    tavrin_test::set_discovery_variant(server_.state(), variant);
    const auto result = api::discover(client());
    ASSERT_FALSE(result) << static_cast<int>(variant);
    EXPECT_TRUE(std::holds_alternative<Decoding>(result.error())) << describe(result.error());
  }
  // The variant stays set in the server's state until it is changed. The good answer afterwards
  // shows that the failures were caused by the document alone.
  tavrin_test::set_discovery_variant(server_.state(), DiscoveryVariant::Normal);
  EXPECT_TRUE(api::discover(client()));
}

TEST_F(DiscoveryLoopback, BytesThatAreNotUtf8ArriveAsReplacementCharacters) {
  // The byte FF cannot occur in UTF-8. The literal is split before "b" because "b" is a hex digit
  // and would be taken into the escape.
  server_.script_path(tavrin_test::kDiscoveryPath, {.body = "{\"system\":\"a\xFF"
                                                            "b\"}",
                                                    .times = 1});
  const auto result = api::discover(client());
  // Invalid bytes do not make the document fail: the one byte turns into the three bytes of U+FFFD
  // and its neighbours stay.
  ASSERT_TRUE(result) << describe(result.error());
  EXPECT_EQ(result->system,
            "a\xEF\xBF\xBD"
            "b");
}

TEST_F(DiscoveryLoopback, StatusesMapLikeEveryOtherRequest) {
  struct Case {
    tavrin_test::Override answer;
    ApiError expected;
  };
  // The 404 row has a body that is no JSON and the 401 row an object without a message, so both
  // errors carry no text. The 500 row does send a text, but the error shows only the fixed one. An
  // empty 200 is not a success with defaults; it fails as a document.
  const Case cases[] = {
      {{.status = 404, .body = "<html/>"}, NotFound{std::nullopt}},
      {{.status = 401, .body = "{}"}, Unauthorized{std::nullopt}},
      {{.status = 500, .body = R"({"error":"Config kaputt 7731"})"}, Server{"Server-Fehler (500)"}},
      {{.status = 200, .body = ""}, Decoding{""}},
  };
  for (const auto& c : cases) {
    // The table is const, so the limit to one use is set on a copy.
    tavrin_test::Override answer = c.answer;
    answer.times = 1;
    server_.script_path(tavrin_test::kDiscoveryPath, answer);
    const auto result = api::discover(client());
    ASSERT_FALSE(result);
    // A decoding error carries the parser's own wording, so only its kind is compared; the other
    // errors must match in full, text included.
    if (std::holds_alternative<Decoding>(c.expected)) {
      EXPECT_TRUE(std::holds_alternative<Decoding>(result.error())) << describe(result.error());
    } else {
      EXPECT_EQ(result.error(), c.expected) << describe(result.error());
    }
  }
  // The raw text of the 500 stays in the diagnostics log only.
  bool logged = false;
  // The log is shared by the process and may hold entries of other tests, so the entry is searched
  // for and neither position nor count is assumed.
  for (const auto& entry : tavrin_core::diag::protokoll()) {
    if (entry.text == "Config kaputt 7731" && entry.kontext == "HTTP 500") logged = true;
  }
  EXPECT_TRUE(logged);
}

TEST_F(DiscoveryLoopback, UnreachableServerIsNetwork) {
  // The address is taken while the server still runs and used after it has stopped, so nothing
  // answers there.
  const std::string base = server_.base_url();
  server_.stop();
  const auto result = api::discover(ApiClient::with_token(base, std::nullopt));
  ASSERT_FALSE(result);
  // Without any HTTP answer there is no status to map, and the failure must not look like a
  // decoding error.
  EXPECT_TRUE(std::holds_alternative<Network>(result.error())) << describe(result.error());
}

}  // namespace
}  // namespace discovery_test
