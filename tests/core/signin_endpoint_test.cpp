// Sign-in over loopback against the stand-in server's real sign-in: the body
// sent, every second-factor path, throttling, phone approval polled to its end,
// and the issued token used for later requests.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "api/conversations.hpp"
#include "api/push.hpp"
#include "api/signin.hpp"
#include "catalogue/server_msg.hpp"
#include "lib.hpp"
#include "net/api_client.hpp"
#include "server/demo_data.hpp"
#include "server/signin_store.hpp"
#include "server/stand_in_server.hpp"
#include "server/totp.hpp"
#include "signin_platform.hpp"

namespace signin_endpoint_test {
namespace {

using namespace tavrin_core::net::api_client;
namespace api = tavrin_core::api;
namespace login = tavrin_login_client;
using tavrin_core::api::responses::AuthLoginResponse;
using tavrin_test::ApprovalAnswer;
using tavrin_test::kSignInDeviceName;
using tavrin_test::kSignInPlatform;
using tavrin_test::Override;
using tavrin_test::PhoneApproval;
using tavrin_test::SigninAccount;

constexpr const char* kModule = "messenger-external";
constexpr std::int64_t kNow = 1'700'000'000;
constexpr const char* kTotpKey = "12345678901234567890";
constexpr const char* kAttempt = "0123456789abcdef0123456789abcdef";

// Expected errors name the server's English message and get its German text from the catalogue, so
// a reworded translation needs no change here. An unlisted message yields the marker in brackets.
std::string translated(const char* raw) {
  return tavrin_core::catalogue::server_msg::localize_in(raw, "de").value_or("(unbekannt)");
}

std::string outcome(const ApiResult<AuthLoginResponse>& result) {
  return result ? "signed in as " + result->user.name : describe(result.error());
}

// Building a std::string from a null pointer is undefined, so null has to be turned into an empty
// optional first.
std::optional<std::string> opt(const char* text) {
  return text ? std::optional<std::string>(text) : std::nullopt;
}

// Each test gets its own server with three accounts, one each for password, TOTP and phone
// approval, so failed attempts and spent backup codes do not carry over from one test to the next.
class SigninTest : public testing::Test {
 protected:
  void SetUp() override {
    auto& state = server_.state();
    anna_ = state.add_user({.username = "anna", .display_name = "Anna Berger", .token = ""}).id;
    tina_ = state.add_user({.username = "tina", .display_name = "Tina Roth", .token = ""}).id;
    paul_ = state.add_user({.username = "paul", .display_name = "Paul Hahn", .token = ""}).id;
    set_signin_account(state, anna_, {.password = "anna-pw"});
    set_signin_account(
        state, tina_,
        {.password = "tina-pw", .totp_secret = kTotpKey, .backup_codes = {"11112222", "33334444"}});
    set_signin_account(state, paul_, {.password = "paul-pw", .phone = PhoneApproval{}});
    tavrin_test::set_signin_time(state, kNow);
  }

  ApiClient client(std::optional<std::string> token = std::nullopt) const {
    return ApiClient::with_token(server_.base_url(), std::move(token));
  }

  ApiResult<AuthLoginResponse> sign_in(const char* user, const char* password,
                                       const std::optional<std::string>& code = std::nullopt,
                                       const std::optional<std::string>& attempt = std::nullopt) {
    return api::login(client(), user, password, kSignInDeviceName, kSignInPlatform, code, attempt);
  }

  std::string current_code(std::int64_t offset_steps = 0) const {
    return tavrin_test::totp_code(kTotpKey, kNow + offset_steps * tavrin_test::kTotpStepSeconds);
  }

  // Filtering by action keeps other requests out. ASSERT cannot be used in a function that returns
  // a value, so an empty list is reported by EXPECT and answered with an empty request; calling
  // back() on it would be undefined.
  tavrin_test::HttpRequest last_sign_in() {
    const auto sent = server_.requests().for_action(kModule, "auth_login");
    EXPECT_FALSE(sent.empty());
    return sent.empty() ? tavrin_test::HttpRequest{} : sent.back();
  }

  tavrin_test::StandInServer server_;
  std::int64_t anna_ = 0, tina_ = 0, paul_ = 0;
};

// ---- the request ----

struct BodyCase {
  const char* name;
  const char* code;
  std::string attempt;  // empty: none given
  std::string body;
};

// SigninTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class SigninBody : public SigninTest, public testing::WithParamInterface<BodyCase> {};

// What counts is the recorded request, so the result of the sign-in is thrown away. The body is
// matched as text, which makes the order of the members part of the check.
TEST_P(SigninBody, SendsTheMembersInNameOrderWithoutToken) {
  const auto& c = GetParam();
  const auto attempt = c.attempt.empty() ? std::nullopt : std::optional(c.attempt);
  // A client that holds a token still signs in without it.
  (void)api::login(client("held-token"), "anna", "anna-pw", kSignInDeviceName, kSignInPlatform,
                   opt(c.code), attempt);
  const auto sent = last_sign_in();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.raw_query, "mod=messenger-external/auth_login&area=frontend");
  EXPECT_EQ(sent.body, c.body);
  EXPECT_EQ(sent.header("Authorization"), std::nullopt);
  EXPECT_EQ(sent.header("Accept-Language"), "de");
  EXPECT_EQ(sent.header("Content-Type"), "application/json");
}

// The three members found in each expected body of the table, already in name order. The literals
// have to agree with kSignInDeviceName and kSignInPlatform, which the test sends.
const std::string kPlain =
    R"("device_name":"TAVRIN Messenger Linux","password":"anna-pw","platform":"linux")";

// Keeps the members sorted by name: approval_client goes before device_name, and totp_code between
// platform and username. The pieces bring their own commas, the first at its end and the second at
// its start.
std::string body_with(const std::string& before, const std::string& after = "") {
  return "{" + before + kPlain + after + R"(,"username":"anna"})";
}

std::string attempt_member(const std::string& id) { return R"("approval_client":")" + id + "\","; }

// An attempt id is sent when it has 16 to 128 bytes, and the rows sit on both sides of each limit.
// The last two ids are 17 bytes long, the umlaut counting as two, so they are left out for their
// characters alone. An id that does not qualify does not stop the request.
INSTANTIATE_TEST_SUITE_P(
    Cases, SigninBody,
    testing::Values(
        BodyCase{"Plain", nullptr, "", body_with("")},
        BodyCase{"AttemptAndCodeSixMembers", "123456", kAttempt,
                 body_with(attempt_member(kAttempt), R"(,"totp_code":"123456")")},
        BodyCase{"CodeTrimmed", "  123456\n", "", body_with("", R"(,"totp_code":"123456")")},
        BodyCase{"BlankCodeLeftOut", "   ", "", body_with("")},
        BodyCase{"Attempt15BytesLeftOut", nullptr, std::string(15, 'a'), body_with("")},
        BodyCase{"Attempt16BytesSent", nullptr, std::string(16, 'a'),
                 body_with(attempt_member(std::string(16, 'a')))},
        BodyCase{"Attempt128BytesSent", nullptr, std::string(128, 'b'),
                 body_with(attempt_member(std::string(128, 'b')))},
        BodyCase{"Attempt129BytesLeftOut", nullptr, std::string(129, 'b'), body_with("")},
        BodyCase{"AttemptWithFullStopLeftOut", nullptr, "abcdefgh.ijklmnop", body_with("")},
        BodyCase{"AttemptWithUmlautLeftOut", nullptr, "abcdefghijklmnoä", body_with("")}),
    [](const testing::TestParamInfo<BodyCase>& case_info) { return case_info.param.name; });

// Unlike the code, user name and password are not trimmed. Empty device and platform names are
// sent as empty members rather than left out.
TEST_F(SigninTest, SendsUserNameAndPasswordUnchanged) {
  (void)api::login(client(), " anna ", " pw\t\"x\" ", "", "", std::nullopt, std::nullopt);
  EXPECT_EQ(last_sign_in().body,
            R"({"device_name":"","password":" pw\t\"x\" ","platform":"","username":" anna "})");
}

// ---- answers of the stand-in server's sign-in ----

struct AnswerCase {
  const char* name;
  const char* user;
  const char* password;
  std::optional<std::string> code;
  std::optional<std::string> attempt;
  std::optional<ApiError> expected;  // none: signed in
};

class SigninAnswers : public SigninTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(SigninAnswers, SignInOrTheMatchingError) {
  const auto& c = GetParam();
  const auto result = sign_in(c.user, c.password, c.code, c.attempt);
  if (!c.expected) {
    ASSERT_TRUE(result) << outcome(result);
    EXPECT_EQ(result->user.name, server_.state().with([&](tavrin_test::StateData& data) {
      return data.find_user_by_username(c.user)->display_name;
    }));
    EXPECT_FALSE(result->token.empty());
    return;
  }
  ASSERT_FALSE(result) << outcome(result);
  EXPECT_EQ(result.error(), *c.expected) << describe(result.error());
}

// Required, throttled and approval refusals carry the same server message here and differ in the
// state alone; a wrong code is the case with its own text.
ApiError two_factor(login::State state, const char* raw = "Two-factor code required.") {
  return TwoFactor{translated(raw), std::move(state)};
}

// Gives the same codes as current_code, but as a free function, because the table below is built
// without a fixture object.
std::string code_at(std::int64_t steps) {
  return tavrin_test::totp_code(kTotpKey, kNow + steps * tavrin_test::kTotpStepSeconds);
}

// A wrong password is reported as such even when the code is valid. The code of the previous step
// still counts, that of two steps ago does not. Without an attempt id paul is just told that
// approval is possible, Required{true}, and a poll for an approval the server does not know reads
// as expired. Code and attempt id make no difference for anna, who has no second factor.
INSTANTIATE_TEST_SUITE_P(
    Cases, SigninAnswers,
    testing::Values(
        AnswerCase{"PasswordOnly", "anna", "anna-pw", std::nullopt, std::nullopt, std::nullopt},
        AnswerCase{"PasswordOnlyIgnoresCode", "anna", "anna-pw", "999999", kAttempt, std::nullopt},
        AnswerCase{"WrongPassword", "anna", "wrong", std::nullopt, std::nullopt,
                   Unauthorized{translated("Invalid credentials.")}},
        AnswerCase{"UnknownUser", "nobody", "anna-pw", std::nullopt, std::nullopt,
                   Unauthorized{translated("Invalid credentials.")}},
        AnswerCase{"EmptyPassword", "anna", "", std::nullopt, std::nullopt,
                   Server{translated("Username and password required.")}},
        AnswerCase{"TotpRequired", "tina", "tina-pw", std::nullopt, std::nullopt,
                   two_factor(login::Required{false})},
        AnswerCase{"TotpRequiredWithAttempt", "tina", "tina-pw", std::nullopt, kAttempt,
                   two_factor(login::Required{false})},
        AnswerCase{"TotpCurrentCode", "tina", "tina-pw", code_at(0), std::nullopt, std::nullopt},
        AnswerCase{"TotpPreviousStepStillValid", "tina", "tina-pw", code_at(-1), std::nullopt,
                   std::nullopt},
        AnswerCase{"TotpTwoStepsOldInvalid", "tina", "tina-pw", code_at(-2), std::nullopt,
                   two_factor(login::Invalid{}, "Invalid two-factor code.")},
        AnswerCase{"TotpWrongCode", "tina", "tina-pw", "000000", std::nullopt,
                   two_factor(login::Invalid{}, "Invalid two-factor code.")},
        AnswerCase{"TotpCodeWithBlanksTrimmed", "tina", "tina-pw", " " + code_at(0) + "\n",
                   std::nullopt, std::nullopt},
        AnswerCase{"BackupCode", "tina", "tina-pw", "33334444", std::nullopt, std::nullopt},
        AnswerCase{"TotpWrongPasswordBeforeCode", "tina", "anna-pw", code_at(0), std::nullopt,
                   Unauthorized{translated("Invalid credentials.")}},
        AnswerCase{"PhoneWithoutAttemptOffersApproval", "paul", "paul-pw", std::nullopt,
                   std::nullopt, two_factor(login::Required{true})},
        AnswerCase{"PhonePollOfUnknownApproval", "paul", "paul-pw",
                   "APR0123456789abcdef0123456789abcdef", kAttempt,
                   two_factor(login::ApprovalExpired{})}),
    [](const testing::TestParamInfo<AnswerCase>& case_info) { return case_info.param.name; });

TEST_F(SigninTest, BackupCodeSignsInOnce) {
  // Success here spends the code on the server, so the second try is refused like any wrong code,
  // without a state of its own for used ones.
  ASSERT_TRUE(sign_in("tina", "tina-pw", std::string("11112222")));
  const auto again = sign_in("tina", "tina-pw", std::string("11112222"));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), two_factor(login::Invalid{}, "Invalid two-factor code."));
}

// The first four wrong codes are reported as invalid and the fifth already as throttled. The
// correct code afterwards shows that the throttle wins over a valid code.
TEST_F(SigninTest, WrongCodesEndInThrottledEvenForTheRightCode) {
  for (int i = 1; i <= 4; ++i) {
    const auto wrong = sign_in("tina", "tina-pw", std::string("000000"));
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), two_factor(login::Invalid{}, "Invalid two-factor code.")) << i;
  }
  const auto fifth = sign_in("tina", "tina-pw", std::string("000000"));
  ASSERT_FALSE(fifth);
  EXPECT_EQ(fifth.error(), two_factor(login::Throttled{}));
  const auto right = sign_in("tina", "tina-pw", current_code());
  ASSERT_FALSE(right);
  EXPECT_EQ(right.error(), two_factor(login::Throttled{}));
}

// Five failures use up the allowance, and the sixth request is refused although its password is
// right. The limit on passwords gives RateLimited, a different error from the throttled state of
// the second factor.
TEST_F(SigninTest, WrongPasswordsEndInRateLimited) {
  for (int i = 0; i < 5; ++i) ASSERT_FALSE(sign_in("anna", "wrong"));
  const auto blocked = sign_in("anna", "anna-pw");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error(), ApiError{RateLimited{translated(
                                 "Too many login attempts. Please try again in one minute.")}});
}

// ---- phone approval, polled as the application does ----

struct ApprovalCase {
  const char* name;
  int pending_polls;                        // the phone's plan: pending this often ...
  ApprovalAnswer planned;                   // ... then this
  std::optional<ApprovalAnswer> decided;    // set: a test decides after the first pending poll
  std::optional<login::State> final_state;  // none: signed in
};

class SigninApproval : public SigninTest, public testing::WithParamInterface<ApprovalCase> {};

// Starts an approval by signing in without a code, then repeats the sign-in with the approval's
// poll code in the code's place. The attempt id has to stay the same throughout, as the server
// ties the approval to it.
TEST_P(SigninApproval, PollsWithTheSameAttemptUntilTheEnd) {
  const auto& c = GetParam();
  set_signin_account(
      server_.state(), paul_,
      {.password = "paul-pw",
       .phone = PhoneApproval{.pending_polls = c.pending_polls, .answer = c.planned}});
  const std::string attempt = login::AttemptId::create().text();

  const auto started = sign_in("paul", "paul-pw", std::nullopt, attempt);
  ASSERT_FALSE(started);
  // These pointers and the approval reference lead into started, which therefore has to outlive
  // the polling loop.
  const auto* refusal = std::get_if<TwoFactor>(&started.error());
  ASSERT_NE(refusal, nullptr) << describe(started.error());
  const auto* required = std::get_if<login::ApprovalRequired>(&refusal->state);
  ASSERT_NE(required, nullptr);
  const login::Approval& approval = required->approval;
  const auto running = tavrin_test::running_approvals(server_.state());
  ASSERT_EQ(running.size(), 1u);
  EXPECT_EQ(approval.id, running[0].id);
  EXPECT_EQ(approval.code, running[0].code);
  EXPECT_EQ(approval.number, running[0].number);
  EXPECT_EQ(approval.expires_in, 120u);
  EXPECT_EQ(running[0].attempt, attempt);

  int pending = 0;
  std::optional<ApiResult<AuthLoginResponse>> last;
  // The longest plan needs four polls, three pending and the final one. Ten leave room for that,
  // while an approval that never ends makes the test fail instead of hang.
  for (int poll = 0; poll < 10; ++poll) {
    auto answer = sign_in("paul", "paul-pw", approval.poll_code(), attempt);
    EXPECT_EQ(last_sign_in().header("Authorization"), std::nullopt);
    // There is an error to inspect only after a refusal. Success becomes a null pointer and so
    // falls through to the final answer below.
    const auto* two = answer ? nullptr : std::get_if<TwoFactor>(&answer.error());
    if (two != nullptr && std::holds_alternative<login::ApprovalPending>(two->state)) {
      ++pending;
      // Decides once, after a pending poll has shown that the approval was really waiting. The
      // next poll then has to deliver the decision.
      if (c.decided && pending == 1) {
        ASSERT_TRUE(tavrin_test::decide_approval(server_.state(), approval.id, *c.decided));
      }
      continue;
    }
    last = std::move(answer);
    break;
  }
  ASSERT_TRUE(last.has_value()) << "still pending after 10 polls";
  // In the decided rows the plan's own count is 0 and its answer stays pending, so the one poll
  // before the decision is expected instead.
  EXPECT_EQ(pending, c.decided ? 1 : c.pending_polls);
  if (!c.final_state) {
    ASSERT_TRUE(*last) << outcome(*last);
    EXPECT_EQ((*last)->user.name, "Paul Hahn");
  } else {
    ASSERT_FALSE(*last);
    EXPECT_EQ(last->error(), two_factor(*c.final_state));
  }
  EXPECT_TRUE(tavrin_test::running_approvals(server_.state()).empty());
}

// With three pending polls and Approved, polls one to three report pending and the fourth signs
// in. The last three rows plan Pending, so without the decision made in the loop they would not
// end.
INSTANTIATE_TEST_SUITE_P(
    Cases, SigninApproval,
    testing::Values(ApprovalCase{"ApprovedAtOnce", 0, ApprovalAnswer::Approved, std::nullopt,
                                 std::nullopt},
                    ApprovalCase{"PendingThreeTimesThenApproved", 3, ApprovalAnswer::Approved,
                                 std::nullopt, std::nullopt},
                    ApprovalCase{"PendingThenDenied", 2, ApprovalAnswer::Denied, std::nullopt,
                                 login::ApprovalDenied{}},
                    ApprovalCase{"PendingThenExpired", 1, ApprovalAnswer::Expired, std::nullopt,
                                 login::ApprovalExpired{}},
                    ApprovalCase{"ApprovedFromTheTest", 0, ApprovalAnswer::Pending,
                                 ApprovalAnswer::Approved, std::nullopt},
                    ApprovalCase{"DeniedFromTheTest", 0, ApprovalAnswer::Pending,
                                 ApprovalAnswer::Denied, login::ApprovalDenied{}},
                    ApprovalCase{"ExpiredFromTheTest", 0, ApprovalAnswer::Pending,
                                 ApprovalAnswer::Expired, login::ApprovalExpired{}}),
    [](const testing::TestParamInfo<ApprovalCase>& case_info) { return case_info.param.name; });

// Account, password and approval are the same, but the attempt id is new. The server answers as if
// the approval had expired, so the poll code alone is not enough to finish the sign-in.
TEST_F(SigninTest, ApprovalPollOfAnotherAttemptIsExpired) {
  const auto started = sign_in("paul", "paul-pw", std::nullopt, std::string(kAttempt));
  ASSERT_FALSE(started);
  const auto& state = std::get<TwoFactor>(started.error()).state;
  const auto& approval = std::get<login::ApprovalRequired>(state).approval;
  const auto other =
      sign_in("paul", "paul-pw", approval.poll_code(), login::AttemptId::create().text());
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error(), two_factor(login::ApprovalExpired{}));
}

// ---- the token of a sign-in ----

TEST_F(SigninTest, EachSignInGivesItsOwnTokenThatLaterRequestsUse) {
  const auto first = sign_in("tina", "tina-pw", current_code());
  const auto second = sign_in("tina", "tina-pw", std::string("11112222"));
  ASSERT_TRUE(first && second) << outcome(first) << " / " << outcome(second);
  EXPECT_NE(first->token, second->token);
  EXPECT_EQ(first->user.id, tina_);

  // Both tokens are tried after the second sign-in, so the later one must not have ended the
  // earlier one.
  for (const auto& token : {first->token, second->token}) {
    const ApiClient signed_in = client(token);
    const auto push = api::push_config(signed_in);
    EXPECT_TRUE(push) << describe(push.error());
    const auto list =
        signed_in.get<tavrin_core::api::responses::ConversationsResponse>("conversations", {});
    EXPECT_TRUE(list) << describe(list.error());
    EXPECT_EQ(server_.requests().last()->header("Authorization"), "Bearer " + token);
  }
  // Shows that the requests above succeeded because of their tokens: one that no sign-in issued is
  // refused.
  const auto refused = api::push_config(client("signin-not-issued"));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(std::holds_alternative<Unauthorized>(refused.error()));
}

// ---- the demo set, as --help and the README list it ----

TEST(SigninDemo, DemoUsersSignInWithTheListedSecrets) {
  // Has its own server with the demo data instead of the fixture. This test sets no clock, so it
  // relies on fixed codes rather than computed ones.
  tavrin_test::StandInServer server;
  tavrin_test::seed_demo_data(server.state());
  const ApiClient client = ApiClient::with_token(server.base_url(), std::nullopt);
  auto sign_in = [&](const char* user, const char* password, std::optional<std::string> code,
                     std::optional<std::string> attempt = std::nullopt) {
    return api::login(client, user, password, kSignInDeviceName, kSignInPlatform, std::move(code),
                      std::move(attempt));
  };
  for (const auto& [user, password] :
       {std::pair{"anna", "anna-demo"}, {"ben", "ben-demo"}, {"clara", "clara-demo"}}) {
    const auto result = sign_in(user, password, std::nullopt);
    EXPECT_TRUE(result) << user << ": " << outcome(result);
  }
  EXPECT_TRUE(sign_in("dora", "dora-demo", std::string("40917723")));
  EXPECT_TRUE(sign_in("dora", "dora-demo", std::string("88301254")));
  EXPECT_TRUE(tavrin_test::demo_signin_help().find("dora / dora-demo") != std::string::npos);

  const std::string attempt = login::AttemptId::create().text();
  const auto started = sign_in("emil", "emil-demo", std::nullopt, attempt);
  ASSERT_FALSE(started);
  const auto& approval =
      std::get<login::ApprovalRequired>(std::get<TwoFactor>(started.error()).state).approval;
  // The demo plan for emil is two pending polls; the third one signs in.
  for (int poll = 0; poll < 2; ++poll) {
    const auto pending = sign_in("emil", "emil-demo", approval.poll_code(), attempt);
    ASSERT_FALSE(pending);
    EXPECT_EQ(pending.error(), two_factor(login::ApprovalPending{}));
  }
  const auto approved = sign_in("emil", "emil-demo", approval.poll_code(), attempt);
  EXPECT_TRUE(approved) << outcome(approved);
}

// ---- decoding the answer ----

TEST_F(SigninTest, DecodesTheAnswerData) {
  struct Case {
    const char* data;
    std::optional<AuthLoginResponse> expected;  // none: Decoding
  };
  // An object is read by member name: unknown members are ignored, the last of two equal ones
  // counts, missing ones keep their defaults, and an id may be a string, "7" giving 7. An array is
  // read by position, token first and then user; it may be shorter, but a third element is
  // refused. Null or a wrong type is a decoding error, so "{}" gives an empty response while
  // "null" gives none.
  const Case cases[] = {
      {"{}", AuthLoginResponse{}},
      {R"({"token":"t1","user":{"id":"7","name":"Anna"},"extra":[1]})",
       AuthLoginResponse{.token = "t1", .user = {.id = 7, .name = "Anna"}}},
      {R"({"token":"t1","token":"t2"})", AuthLoginResponse{.token = "t2"}},
      {R"(["t3",{"id":2}])", AuthLoginResponse{.token = "t3", .user = {.id = 2}}},
      {R"(["t4"])", AuthLoginResponse{.token = "t4"}},
      {R"({"token":null})", std::nullopt},
      {R"({"token":5})", std::nullopt},
      {R"({"user":null})", std::nullopt},
      {R"({"user":"anna"})", std::nullopt},
      {R"(["t",{},1])", std::nullopt},
      {"null", std::nullopt},
      {R"("token")", std::nullopt},
  };
  for (const auto& c : cases) {
    // The scripted answer stands in for the server's own for a single request, so each row has to
    // make exactly one sign-in before the next is scripted.
    server_.script_action(
        kModule, "auth_login",
        {.body = std::string(R"({"success":true,"data":)") + c.data + "}", .times = 1});
    const auto result = sign_in("anna", "anna-pw");
    if (c.expected) {
      ASSERT_TRUE(result) << c.data << ": " << outcome(result);
      EXPECT_EQ(*result, *c.expected) << c.data;
    } else {
      ASSERT_FALSE(result) << c.data;
      EXPECT_TRUE(std::holds_alternative<Decoding>(result.error())) << describe(result.error());
    }
  }
}

TEST_F(SigninTest, MalformedSecondFactorStateIsUnauthorized) {
  // The state says approval_required, but the approval has the id "xyz" and no expiry and cannot
  // be used for polling. The client drops the state and keeps the translated message, which leaves
  // a plain Unauthorized instead of TwoFactor.
  server_.script_action(
      kModule, "auth_login",
      {.status = 401,
       .body =
           R"({"error":"Two-factor code required.","details":{"totp_state":"approval_required",)"
           R"("approval":{"id":"xyz","number":1,"code":"12345678"}}})",
       .times = 1});
  const auto result = sign_in("anna", "anna-pw");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), ApiError{Unauthorized{translated("Two-factor code required.")}});
}

}  // namespace
}  // namespace signin_endpoint_test
