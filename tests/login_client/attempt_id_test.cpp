// The sign-in attempt id and the two second-factor members of the sign-in body.
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "attempt_id.hpp"
#include "lib.hpp"

namespace {

using nlohmann::json;
using tavrin_login_client::add_login_fields;
using tavrin_login_client::AttemptId;
using tavrin_login_client::login_fields;
using tavrin_login_client::LoginFields;
using tavrin_login_client::SecondFactor;

TEST(AttemptId, NewIdsAreThirtyTwoLowerHexDigitsAndDiffer) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const AttemptId id = AttemptId::create();
    ASSERT_EQ(id.text().size(), 32u);
    // Checks by character set: npos means there is nothing outside the lower-case hex digits.
    EXPECT_EQ(id.text().find_first_not_of("0123456789abcdef"), std::string::npos) << id.text();
    // A created id must also pass the check for ids that come in as text.
    EXPECT_EQ(AttemptId::from_string(id.text()), id);
    seen.insert(id.text());
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(AttemptId, AcceptsOnlyTheValidFormUnchanged) {
  struct Case {
    std::string text;
    bool valid;
  };
  // Lengths from 16 to 128 are valid, tested on both sides of each limit. The cases with a wrong
  // character are 17 or 18 bytes long, so only the character can be the reason for refusal. The
  // NUL case gives its length explicitly; otherwise the string would end after 8 characters and be
  // refused for being too short.
  const Case cases[] = {
      {std::string(15, 'a'), false},
      {std::string(16, 'a'), true},
      {std::string(128, 'Z'), true},
      {std::string(129, 'Z'), false},
      {"Abc-def_0123456789", true},
      {"abcdefgh.ijklmnop", false},
      {"abcdefgh ijklmnop", false},
      {" abcdefghijklmnop", false},
      {"abcdefghijklmnopä", false},
      {std::string("abcdefgh\0ijklmnop", 17), false},
      {"", false},
  };
  for (const auto& c : cases) {
    const auto id = AttemptId::from_string(c.text);
    EXPECT_EQ(id.has_value(), c.valid) << '"' << c.text << '"';
    if (id) {
      // A valid id is kept exactly as given, without trimming or a change of case.
      EXPECT_EQ(id->text(), c.text);
    }
  }
}

// The attempt is held as text and parsed in the test; the second factor is a code, an approval or
// nothing.
struct FieldsCase {
  const char* name;
  std::optional<std::string> attempt;
  SecondFactor second;
  LoginFields expected;
};

class LoginFieldsTest : public testing::TestWithParam<FieldsCase> {};

TEST_P(LoginFieldsTest, ProducesTheMembersInOrder) {
  const auto& c = GetParam();
  // Text that from_string refuses would count as no attempt, so the cases that expect
  // "approval_client" need a valid id.
  const auto attempt = c.attempt ? AttemptId::from_string(*c.attempt) : std::nullopt;
  EXPECT_EQ(login_fields(attempt, c.second), c.expected);
}

const std::string kAttempt = "0123456789abcdef0123456789abcdef";

// Codes and approvals both travel in "totp_code". White space is trimmed at the ends, including
// Unicode spaces, but kept inside: "12 34" stays as typed. A blank code sends no member, whereas a
// blank approval id still sends the bare prefix. For an approval, " ABCDEF " becomes "APRABCDEF".
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginFieldsTest,
    testing::Values(FieldsCase{"Nothing", std::nullopt, {}, {}},
                    FieldsCase{"AttemptOnly", kAttempt, {}, {{"approval_client", kAttempt}}},
                    FieldsCase{"CodeTrimmed",
                               std::nullopt,
                               {SecondFactor::Code{"  123456\n"}},
                               {{"totp_code", "123456"}}},
                    FieldsCase{"CodeTrimmedOfUnicodeSpace",
                               std::nullopt,
                               {SecondFactor::Code{"\u2003123456\u00A0"}},
                               {{"totp_code", "123456"}}},
                    FieldsCase{
                        "BlankCodeSendsNothing", std::nullopt, {SecondFactor::Code{" \t "}}, {}},
                    FieldsCase{"CodeInsideKeptAsTyped",
                               std::nullopt,
                               {SecondFactor::Code{"12 34"}},
                               {{"totp_code", "12 34"}}},
                    FieldsCase{"AttemptThenCode",
                               kAttempt,
                               {SecondFactor::Code{"654321"}},
                               {{"approval_client", kAttempt}, {"totp_code", "654321"}}},
                    FieldsCase{"ApprovalPollCode",
                               kAttempt,
                               {SecondFactor::Approval{" ABCDEF "}},
                               {{"approval_client", kAttempt}, {"totp_code", "APRABCDEF"}}},
                    FieldsCase{"BlankApprovalIdStillSendsPrefix",
                               std::nullopt,
                               {SecondFactor::Approval{"  "}},
                               {{"totp_code", "APR"}}}),
    [](const testing::TestParamInfo<FieldsCase>& case_info) { return case_info.param.name; });

TEST(AddLoginFields, ReplacesMembersOfAnObjectAndLeavesOtherValuesAlone) {
  const auto attempt = AttemptId::from_string(kAttempt);
  json body = {{"username", "anna"}, {"totp_code", "old"}};
  add_login_fields(body, attempt, {SecondFactor::Code{" 111222 "}});
  // The old code is replaced and the user name stays. The members appear in alphabetical order
  // because nlohmann::json sorts its keys, not because of the order in which they were added.
  EXPECT_EQ(body.dump(),
            R"({"approval_client":"0123456789abcdef0123456789abcdef","totp_code":"111222",)"
            R"("username":"anna"})");

  // Null matters most here: nlohmann::json turns a null value into an object as soon as a member
  // is assigned by key, so it has to be ruled out beforehand.
  for (json other : {json(nullptr), json::array({1}), json("text"), json(5)}) {
    const json before = other;
    add_login_fields(other, attempt, {SecondFactor::Code{"1"}});
    EXPECT_EQ(other, before);
  }
}

TEST(PollCode, TrimsUnicodeWhiteSpaceLikeTheSignInBody) {
  tavrin_login_client::Approval approval{.id = "\u2003\u00A0ABCDEF\n", .code = "12345678"};
  EXPECT_EQ(approval.poll_code(), "APRABCDEF");
  // The code shown for polling and the one sent in the sign-in body must match. If the two trimmed
  // differently, an id with odd spaces would give two different codes.
  EXPECT_EQ(login_fields(std::nullopt, {SecondFactor::Approval{approval.id}}),
            (LoginFields{{"totp_code", approval.poll_code()}}));
}

}  // namespace
