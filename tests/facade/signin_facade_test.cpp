// Signing in as the application does, through the proxies and the library
// against the stand-in server: each second-factor path, then the messages of
// a conversation with the token the sign-in stored.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "core/message_test_support.hpp"
#include "core/signin_platform.hpp"
#include "server/signin_store.hpp"
#include "server/totp.hpp"
#include "xbind/app_proxies.hpp"

namespace signin_facade_test {
namespace {

namespace b = tavrin_app::binding;
using tavrin_test::ApprovalAnswer;
using tavrin_test::SigninAccount;
using tavrin_test::support::MessagingWorld;

// The server's clock is set to this value and the authenticator code is computed from it, so the
// expected code is the same on each run.
constexpr std::int64_t kNow = 1'700'000'000;

// Each test gets its own world with a server and seeded users. The tests first configure an
// account on the server, then sign in through a client made by fresh().
class SigninFacadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.seed();
    tavrin_test::set_signin_time(world_.server.state(), kNow);
  }

  b::FfiClient fresh() const {
    return b::FfiClient(b::normalizeServerUrl(world_.server.base_url()));
  }

  // A client stores the token of a successful sign-in itself, so tests can go on to use the same
  // client without passing the token along.
  b::FfiLoginResult sign_in(const b::FfiClient& client, const std::string& password,
                            const std::optional<std::string>& code,
                            const std::optional<std::string>& attempt = std::nullopt) const {
    return client.login("anna", password, std::string(tavrin_test::kSignInDeviceName),
                        std::string(tavrin_test::kSignInPlatform), code, attempt);
  }

  // Runs a sign-in that is expected to stop at the second factor and returns the state carried by
  // the error. No error at all and an API error of another kind both give nullopt, so callers
  // assert has_value() before they look inside. Exceptions of other types pass through.
  static std::optional<b::FfiTwoFactorState> state_of(const std::function<void()>& call) {
    try {
      call();
    } catch (const b::FfiApiError& error) {
      if (const auto* two_factor = error.as<b::FfiApiError::TwoFactor>()) return two_factor->state;
    }
    return std::nullopt;
  }

  MessagingWorld world_;
};

TEST_F(SigninFacadeTest, PasswordSignInStoresTheTokenAndListsMessages) {
  // With only a password set, no second factor is asked for and one call completes the sign-in.
  tavrin_test::set_signin_account(world_.server.state(), world_.anna.id, {.password = "geheim"});
  const auto client = fresh();
  EXPECT_THROW(sign_in(client, "falsch", std::nullopt), b::FfiApiError);
  // The failed attempt must leave no token behind; otherwise the check after the good sign-in
  // would prove little.
  EXPECT_EQ(client.token(), std::nullopt);
  const auto result = sign_in(client, "geheim", std::nullopt);
  EXPECT_EQ(result.user.id, world_.anna.id);
  EXPECT_EQ(client.token(), result.token);
  EXPECT_EQ(client.me().id, world_.anna.id);
  const auto push = client.pushConfig();
  EXPECT_EQ(push.wsUrl, world_.server.live_url());
  const auto branding = client.discover();
  EXPECT_FALSE(branding.system.empty());
  client.sendMessage(world_.group, "Angemeldet!", std::nullopt);
  const auto page = client.messages(world_.group, 50, std::nullopt);
  // Has to be fatal, because back() on an empty list is undefined. The message just sent is
  // expected at the end of the page.
  ASSERT_FALSE(page.messages.empty());
  EXPECT_EQ(page.messages.back().body, "Angemeldet!");
}

TEST_F(SigninFacadeTest, AuthenticatorAndBackupCodes) {
  // The same bytes go to the server's account and to totp_code, so both sides derive the same
  // code.
  const std::string secret = "12345678901234567890";
  tavrin_test::set_signin_account(
      world_.server.state(), world_.anna.id,
      {.password = "geheim", .totp_secret = secret, .backup_codes = {"BACKUP-1"}});
  const auto client = fresh();
  // A right password without a code must report Required, while a wrong code must report Invalid.
  // The two are kept apart so that a caller can tell a first prompt from a repeated one.
  const auto required = state_of([&] { sign_in(client, "geheim", std::nullopt); });
  ASSERT_TRUE(required.has_value());
  EXPECT_TRUE(std::holds_alternative<b::FfiTwoFactorState::Required>(required->value()));
  const auto invalid = state_of([&] { sign_in(client, "geheim", std::string("000000")); });
  ASSERT_TRUE(invalid.has_value());
  EXPECT_TRUE(std::holds_alternative<b::FfiTwoFactorState::Invalid>(invalid->value()));
  EXPECT_EQ(sign_in(client, "geheim", tavrin_test::totp_code(secret, kNow)).user.id,
            world_.anna.id);
  // A new client is used here because the earlier one already holds a token.
  EXPECT_EQ(sign_in(fresh(), "geheim", std::string("BACKUP-1")).user.id, world_.anna.id);
}

TEST_F(SigninFacadeTest, PhoneApprovalIsPolledUntilTheAnswer) {
  tavrin_test::set_signin_account(world_.server.state(), world_.anna.id,
                                  {.password = "geheim", .phone = tavrin_test::PhoneApproval{}});
  const auto client = fresh();
  // The same attempt id goes with each call of this test, from the first offer to the last poll.
  const std::string attempt = b::loginAttemptNew();
  EXPECT_EQ(attempt.size(), 32u);
  const auto offered = state_of([&] { sign_in(client, "geheim", std::nullopt, attempt); });
  ASSERT_TRUE(offered.has_value());
  std::optional<b::FfiApproval> approval;
  // Two server behaviours are accepted: the approval starts at once, or the server answers
  // Required and the approval starts when "APPROVE" is sent as the code. Any other state leaves
  // approval empty and fails the assertion below.
  if (const auto* started =
          std::get_if<b::FfiTwoFactorState::ApprovalRequired>(&offered->value())) {
    approval = started->approval;
  } else if (std::holds_alternative<b::FfiTwoFactorState::Required>(offered->value())) {
    const auto asked =
        state_of([&] { sign_in(client, "geheim", std::string("APPROVE"), attempt); });
    ASSERT_TRUE(asked.has_value());
    const auto* asked_started =
        std::get_if<b::FfiTwoFactorState::ApprovalRequired>(&asked->value());
    ASSERT_NE(asked_started, nullptr);
    approval = asked_started->approval;
  }
  ASSERT_TRUE(approval.has_value());
  // 35 is the three-letter prefix "APR" plus an id of 32 characters.
  EXPECT_EQ(approval->pollCode.size(), 35u);
  ASSERT_TRUE(b::loginQr(approval->qr.empty() ? approval->pollCode : approval->qr).has_value());

  // Polling is a normal sign-in with the poll code in the place of the second-factor code. Before
  // the decision it reports ApprovalPending, and after it the very same call succeeds.
  const auto pending = state_of([&] { sign_in(client, "geheim", approval->pollCode, attempt); });
  ASSERT_TRUE(pending.has_value());
  EXPECT_TRUE(std::holds_alternative<b::FfiTwoFactorState::ApprovalPending>(pending->value()));
  ASSERT_TRUE(
      tavrin_test::decide_approval(world_.server.state(), approval->id, ApprovalAnswer::Approved));
  EXPECT_EQ(sign_in(client, "geheim", approval->pollCode, attempt).user.id, world_.anna.id);
  EXPECT_TRUE(client.token().has_value());
}

TEST(SigninFunctions, TextsQrAndAttemptIds) {
  const auto german = b::loginTexts(" DE-at ");
  EXPECT_FALSE(german.title.empty());
  // Surrounding spaces, letter case and the region are ignored, so " DE-at " gives the same title
  // as "de".
  EXPECT_EQ(german.title, b::loginTexts("de").title);
  EXPECT_NE(german.title, b::loginTexts("fr").title);
  const auto empty = b::loginQr("");
  ASSERT_TRUE(empty.has_value());
  // An empty text still yields a symbol, the smallest one: 21 modules a side, with one entry per
  // module, 441 in total.
  EXPECT_EQ(empty->size, 21u);
  EXPECT_EQ(empty->dark.size(), 21u * 21u);
  EXPECT_FALSE(b::loginQr(std::string(8000, 'x')).has_value());
  EXPECT_NE(b::loginAttemptNew(), b::loginAttemptNew());
}

}  // namespace
}  // namespace signin_facade_test
