/*
 * Checks how a server's JSON error body becomes an optional State, and how an Approval formats its
 * number, code and poll code. A table of named cases feeds one parameterized test, which parses
 * the body text and compares the result with the expected one. Small builders put the approval
 * record together from JSON fragments, so that a case spells out just the member it is about.
 * Separate tests cover a body built in code, fixed positions among the State alternatives, and the
 * text methods of Approval.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lib.hpp"

namespace {

using nlohmann::json;
using namespace tavrin_login_client;

// 32 hex digits. The length cases cut one digit off or add one, and both 31 and 33 must give no
// state.
constexpr const char* kId = "0123456789abcdef0123456789abcdef";
// The same digits with capital letters: parsing must accept them and hand them back unchanged.
constexpr const char* kUpperId = "0123456789ABCDEF0123456789ABCDEF";

// One row of the table. An expected nullopt means that no state was recognised, which is not the
// same as the state Invalid.
struct Case {
  std::string name;
  std::string body;  // JSON text, parsed as the server's error body
  // True when the body itself is the state object, false when that object is looked up under
  // "details".
  bool top_level;
  std::optional<State> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Builds the expected record. The code is fixed at 12345678, the one cases() sends, and the
// default qr equals the one in members(); a test with another code has to build its Approval
// itself.
Approval approval(std::string id, std::uint32_t number, std::uint32_t expires_in,
                  std::string qr = "tavr://approve") {
  // The values go in by position: id, code, qr, number, expires_in. Swapping two of the strings or
  // the two integers would still compile.
  return Approval{std::move(id), "12345678", std::move(qr), number, expires_in};
}

// An error body with a "details" state of approval_required and the given approval members.
std::string approval_body(const std::string& members) {
  // The text opens three objects, the body, "details" and "approval", and the three closing braces
  // end them. The argument therefore brings its members without braces of its own.
  return R"({"error":"2FA","details":{"totp_state":"approval_required","approval":{)" + members +
         "}}}";
}

// The arguments are pasted in as raw JSON, which lets a case send a wrong type: 42 arrives as a
// number, while "42" with its quotes arrives as a string. A rest that is not empty has to start
// with a comma, because it follows the code directly.
std::string members(const std::string& id, const std::string& number, const std::string& code,
                    const std::string& rest = R"(,"qr":"tavr://approve","expires_in":90)") {
  return R"("id":)" + id + R"(,"number":)" + number + R"(,"code":)" + code + rest;
}

// Adds the quotes but escapes nothing, so the text must not contain quotes or backslashes.
std::string quoted(const std::string& text) { return '"' + text + '"'; }

// A bad required member costs the whole state: the id needs 32 hex digits, the code eight digits,
// the number an integer from 0 to 99. Optional members fall back instead. A missing or non-string
// qr becomes empty; expires_in is capped, 5000 giving 3600, and becomes 120 when missing,
// negative, fractional or a string, while 0 stays 0. The huge value 18446744073709551615 has to
// give 3600; read as a signed 64-bit integer it would be -1 and give 120.
std::vector<Case> cases() {
  // The id and code carry their JSON quotes already, for use in members(); the expected records
  // take the bare kId.
  const std::string id = quoted(kId);
  const std::string code = quoted("12345678");
  // A totp_state that is a string decides alone: "bogus" gives no state even beside requires_2fa.
  // The legacy flag counts when totp_state is missing or not a string, as with 7, and then it must
  // be the boolean true; it gives Required{false} whatever approval_available says.
  return {
      // Every wire value, inside "details".
      {"required", R"({"details":{"totp_state":"required"}})", false, Required{false}},
      {"required_with_approval",
       R"({"details":{"totp_state":"required","approval_available":true}})", false, Required{true}},
      {"required_approval_flag_as_string",
       R"({"details":{"totp_state":"required","approval_available":"true"}})", false,
       Required{false}},
      {"invalid", R"({"details":{"totp_state":"invalid"}})", false, Invalid{}},
      {"setup_incomplete", R"({"details":{"totp_state":"setup_incomplete"}})", false,
       SetupIncomplete{}},
      {"approval_pending", R"({"details":{"totp_state":"approval_pending"}})", false,
       ApprovalPending{}},
      {"approval_denied", R"({"details":{"totp_state":"approval_denied"}})", false,
       ApprovalDenied{}},
      {"approval_expired", R"({"details":{"totp_state":"approval_expired"}})", false,
       ApprovalExpired{}},
      {"setup_required", R"({"details":{"totp_state":"setup_required"}})", false, SetupRequired{}},
      {"totp_not_allowed", R"({"details":{"totp_state":"totp_not_allowed"}})", false,
       TotpNotAllowed{}},
      {"throttled", R"({"details":{"totp_state":"throttled"}})", false, Throttled{}},
      {"approval_required", approval_body(members(id, "42", code)), false,
       ApprovalRequired{approval(kId, 42, 90)}},

      // Where the state object sits.
      {"state_at_top_level_without_flag", R"({"totp_state":"approval_pending"})", false,
       std::nullopt},
      {"state_at_top_level_with_flag", R"({"totp_state":"approval_pending"})", true,
       ApprovalPending{}},
      {"flag_true_ignores_details", R"({"details":{"totp_state":"invalid"}})", true, std::nullopt},
      {"details_not_object", R"({"details":"approval_pending"})", false, std::nullopt},
      {"details_null", R"({"details":null})", false, std::nullopt},
      {"details_missing", R"({"error":"Falsches Passwort"})", false, std::nullopt},
      {"body_is_array", R"([{"totp_state":"invalid"}])", true, std::nullopt},
      {"body_is_string", R"("required")", false, std::nullopt},

      // Exact comparison of the wire value.
      {"capital_letter", R"({"details":{"totp_state":"Required"}})", false, std::nullopt},
      {"trailing_blank", R"({"details":{"totp_state":"required "}})", false, std::nullopt},
      {"unknown_value", R"({"details":{"totp_state":"bogus"}})", false, std::nullopt},
      {"unknown_value_with_legacy_flag",
       R"({"details":{"totp_state":"bogus","requires_2fa":true}})", false, std::nullopt},
      {"known_value_wins_over_legacy_flag",
       R"({"details":{"totp_state":"throttled","requires_2fa":true}})", false, Throttled{}},

      // The legacy flag.
      {"legacy_flag", R"({"details":{"requires_2fa":true}})", false, Required{false}},
      {"legacy_flag_ignores_approval_available",
       R"({"details":{"requires_2fa":true,"approval_available":true}})", false, Required{false}},
      {"legacy_flag_when_state_not_string", R"({"details":{"totp_state":7,"requires_2fa":true}})",
       false, Required{false}},
      {"legacy_flag_as_string", R"({"details":{"requires_2fa":"true"}})", false, std::nullopt},
      {"legacy_flag_false", R"({"details":{"requires_2fa":false}})", false, std::nullopt},
      {"legacy_flag_as_number", R"({"details":{"requires_2fa":1}})", false, std::nullopt},

      // The approval record: required members and their checks.
      {"approval_missing", R"({"details":{"totp_state":"approval_required"}})", false,
       std::nullopt},
      {"approval_not_object", R"({"details":{"totp_state":"approval_required","approval":"x"}})",
       false, std::nullopt},
      {"id_missing", approval_body(R"("number":1,"code":"12345678")"), false, std::nullopt},
      {"id_31_digits", approval_body(members(quoted(std::string(kId).substr(1)), "1", code)), false,
       std::nullopt},
      {"id_33_digits", approval_body(members(quoted(std::string(kId) + "0"), "1", code)), false,
       std::nullopt},
      {"id_with_g", approval_body(members(quoted("g" + std::string(kId).substr(1)), "1", code)),
       false, std::nullopt},
      {"id_not_string", approval_body(members("12345", "1", code)), false, std::nullopt},
      {"id_upper_case_kept", approval_body(members(quoted(kUpperId), "1", code)), false,
       ApprovalRequired{approval(kUpperId, 1, 90)}},
      {"id_with_blank", approval_body(members(quoted(" " + std::string(kId).substr(1)), "1", code)),
       false, std::nullopt},
      {"code_7_digits", approval_body(members(id, "1", quoted("1234567"))), false, std::nullopt},
      {"code_9_digits", approval_body(members(id, "1", quoted("123456789"))), false, std::nullopt},
      {"code_with_blank", approval_body(members(id, "1", quoted("1234 678"))), false, std::nullopt},
      {"code_with_letter", approval_body(members(id, "1", quoted("1234567a"))), false,
       std::nullopt},
      {"code_as_number", approval_body(members(id, "1", "12345678")), false, std::nullopt},
      {"code_missing", approval_body(R"("id":")" + std::string(kId) + R"(","number":1)"), false,
       std::nullopt},
      {"number_100", approval_body(members(id, "100", code)), false, std::nullopt},
      {"number_99", approval_body(members(id, "99", code)), false,
       ApprovalRequired{approval(kId, 99, 90)}},
      {"number_0", approval_body(members(id, "0", code)), false,
       ApprovalRequired{approval(kId, 0, 90)}},
      {"number_as_string", approval_body(members(id, R"("42")", code)), false, std::nullopt},
      {"number_with_fraction", approval_body(members(id, "4.0", code)), false, std::nullopt},
      {"number_negative", approval_body(members(id, "-1", code)), false, std::nullopt},
      {"number_huge", approval_body(members(id, "18446744073709551615", code)), false,
       std::nullopt},
      {"number_missing", approval_body(R"("id":")" + std::string(kId) + R"(","code":"12345678")"),
       false, std::nullopt},

      // Optional members: qr and expires_in.
      {"qr_missing", approval_body(members(id, "5", code, R"(,"expires_in":90)")), false,
       ApprovalRequired{approval(kId, 5, 90, "")}},
      {"qr_not_string", approval_body(members(id, "5", code, R"(,"qr":1,"expires_in":90)")), false,
       ApprovalRequired{approval(kId, 5, 90, "")}},
      {"expires_in_capped", approval_body(members(id, "5", code, R"(,"qr":"q","expires_in":5000)")),
       false, ApprovalRequired{approval(kId, 5, 3600, "q")}},
      {"expires_in_at_cap", approval_body(members(id, "5", code, R"(,"qr":"q","expires_in":3600)")),
       false, ApprovalRequired{approval(kId, 5, 3600, "q")}},
      {"expires_in_huge",
       approval_body(members(id, "5", code, R"(,"qr":"q","expires_in":18446744073709551615)")),
       false, ApprovalRequired{approval(kId, 5, 3600, "q")}},
      {"expires_in_zero", approval_body(members(id, "5", code, R"(,"qr":"q","expires_in":0)")),
       false, ApprovalRequired{approval(kId, 5, 0, "q")}},
      {"expires_in_missing", approval_body(members(id, "5", code, R"(,"qr":"q")")), false,
       ApprovalRequired{approval(kId, 5, 120, "q")}},
      {"expires_in_as_string",
       approval_body(members(id, "5", code, R"(,"qr":"q","expires_in":"90")")), false,
       ApprovalRequired{approval(kId, 5, 120, "q")}},
      {"expires_in_negative", approval_body(members(id, "5", code, R"(,"qr":"q","expires_in":-5)")),
       false, ApprovalRequired{approval(kId, 5, 120, "q")}},
      {"expires_in_fraction",
       approval_body(members(id, "5", code, R"(,"qr":"q","expires_in":90.5)")), false,
       ApprovalRequired{approval(kId, 5, 120, "q")}},
  };
}

// Adds nothing to the base class, which supplies GetParam().
class ParseStateTest : public testing::TestWithParam<Case> {};

TEST_P(ParseStateTest, ReadsTheStateObject) {
  const Case& c = GetParam();
  // json::parse throws on malformed text, so a typing error in a row fails the test instead of
  // passing as an expected nullopt.
  EXPECT_EQ(parse_state(json::parse(c.body), c.top_level), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ParseStateTest, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& param_info) {
                           // Puts the row's name in place of the running index. GoogleTest accepts
                           // letters, digits and underscores here and refuses duplicates, so a new
                           // row needs a name of its own in that form.
                           return param_info.param.name;
                         });

// A brace list whose elements are all pairs starting with a string becomes a JSON object, so this
// has the same nesting as the parsed bodies. The parser would store 7 as unsigned; the int literal
// is stored as signed.
TEST(ParseState, AcceptsValuesBuiltInCode) {
  // Integers built in code are signed JSON numbers; they still count as non-negative.
  const json body = {{"details",
                      {{"totp_state", "approval_required"},
                       {"approval", {{"id", kId}, {"number", 7}, {"code", "87654321"}}}}}};
  // The body has neither qr nor expires_in, hence the empty string and 120.
  EXPECT_EQ(parse_state(body, false),
            State(ApprovalRequired{Approval{kId, "87654321", "", 7, 120}}));
}

// The index depends on the type alone, so default-built values are enough. Adding or removing an
// alternative ahead of one of these three shifts its number and fails here.
TEST(ParseState, KeepsCaseOrderForTheFacade) {
  EXPECT_EQ(State(Required{}).index(), 0U);
  EXPECT_EQ(State(ApprovalRequired{}).index(), 3U);
  EXPECT_EQ(State(Throttled{}).index(), 9U);
}

TEST(ApprovalTexts, NumberTextIsZeroPadded) {
  EXPECT_EQ(approval(kId, 0, 1).number_text(), "00");
  EXPECT_EQ(approval(kId, 5, 1).number_text(), "05");
  EXPECT_EQ(approval(kId, 42, 1).number_text(), "42");
  // Two digits are the minimum width, not a limit. The parser refuses numbers above 99, but a
  // record built directly can hold one, and it is shown in full.
  EXPECT_EQ(approval(kId, 123, 1).number_text(), "123");
}

// The split falls after the fourth character. Seven, nine or no characters come back as they are.
TEST(ApprovalTexts, CodeGroupedSplitsOnlyEightCharacters) {
  Approval a = approval(kId, 1, 1);
  EXPECT_EQ(a.code_grouped(), "1234 5678");
  a.code = "1234567";
  EXPECT_EQ(a.code_grouped(), "1234567");
  a.code = "123456789";
  EXPECT_EQ(a.code_grouped(), "123456789");
  a.code = "";
  EXPECT_EQ(a.code_grouped(), "");
  // Eight characters of which some take several bytes: never split inside one.
  a.code =
      "\xC3\xA4"
      "234567\xC3\xB6";
  // The text has eight characters but ten bytes, so counting bytes would leave it whole, and
  // cutting after four bytes would give two digits before the gap instead of three. The literals
  // are broken after \xA4 because a hex escape would swallow the digits that follow.
  EXPECT_EQ(a.code_grouped(),
            "\xC3\xA4"
            "234 567\xC3\xB6");
}

TEST(ApprovalTexts, PollCodeIsAprAndTrimmedId) {
  Approval a = approval(kId, 1, 1);
  EXPECT_EQ(a.poll_code(), std::string("APR") + kId);
  // White space around the id is dropped, while its capital letters stay as they are.
  a.id = std::string(" \t") + kUpperId + "\n";
  EXPECT_EQ(a.poll_code(), std::string("APR") + kUpperId);
}

}  // namespace
