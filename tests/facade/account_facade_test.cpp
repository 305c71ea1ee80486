// The session's own operations, push and pairing through the proxies and the
// library against the stand-in server.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/message_test_support.hpp"
#include "server/pairing_store.hpp"
#include "server/push_registration_store.hpp"
#include "xbind/app_proxies.hpp"

namespace account_facade_test {
namespace {

using tavrin_app::binding::FfiApiError;
using tavrin_app::binding::FfiClient;
using tavrin_test::support::kAnnaToken;
using tavrin_test::support::MessagingWorld;

// Runs account calls through an FfiClient signed in as Anna and compares the results with what a
// seeded MessagingWorld server holds. A change made by one call is checked by a later read through
// the same client, or by looking straight into the server's state. The fixture owns the world, so
// each test starts from newly seeded data and no test depends on another's changes. Scripted
// replies stand in for the server's own answer where a test needs a refusal first.
class AccountFacadeTest : public ::testing::Test {
 protected:
  void SetUp() override { world_.seed(); }
  FfiClient anna() const { return FfiClient::withToken(world_.server.base_url(), kAnnaToken); }

  MessagingWorld world_;
};

TEST_F(AccountFacadeTest, SignedInUserProfileBrandingAndDevices) {
  const auto client = anna();
  const auto me = client.me();
  EXPECT_EQ(me.id, world_.anna.id);
  EXPECT_EQ(me.name, "Anna Berger");
  EXPECT_EQ(client.profileUpdate("Im Urlaub").statusText, "Im Urlaub");
  // The update's own reply could merely echo the text; reading the profile again shows that it was
  // stored.
  EXPECT_EQ(client.me().statusText, "Im Urlaub");
  const std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_FALSE(client.profileAvatar(png, "ich.png", "image/png").empty());

  (void)client.theme();
  const auto logo = client.brandLogo();
  // Must be an ASSERT: it ends the test before logo[1] would read past the end of a shorter
  // vector.
  ASSERT_GE(logo.size(), 8u);
  EXPECT_EQ(logo[1], 'P');

  const auto devices = client.tokens();
  ASSERT_FALSE(devices.empty());
  // Counts the matches instead of looking for one, so two devices marked as current fail just as
  // none does.
  const auto current = std::count_if(devices.begin(), devices.end(),
                                     [](const auto& device) { return device.isCurrent; });
  EXPECT_EQ(current, 1);
}

TEST_F(AccountFacadeTest, PushRegistrationAndPreferencesReachTheServer) {
  const auto client = anna();
  client.pushRegister("geraet-token", "fcm", std::nullopt, std::nullopt);
  client.pushUpdate("geraet-token", "neues-token", "fcm");
  EXPECT_EQ(client.pushPreferences().messengerMessage, true);
  // nullopt leaves a preference as it is: the reaction setting in the middle still reads true
  // below, while its two neighbours turn false.
  client.pushPreferencesSet(false, std::nullopt, false);
  const auto preferences = client.pushPreferences();
  EXPECT_FALSE(preferences.messengerMessage);
  EXPECT_TRUE(preferences.messengerReaction);
  EXPECT_FALSE(preferences.system);
  // Unregisters under the new token. The list ends up empty only if pushUpdate replaced the old
  // entry; an entry left under the old token would still be there.
  client.pushUnregister("neues-token");
  world_.server.state().with([&](tavrin_test::StateData& data) {
    EXPECT_TRUE(data.area<tavrin_test::PushRegistrationData>().registrations.empty());
  });
}

TEST_F(AccountFacadeTest, PairingIsSeenRedeemed) {
  const auto client = anna();
  const auto session = client.pairCreate();
  ASSERT_FALSE(session.pairingId.empty());
  // Read once before redeeming, so that the true below is known to come from the redemption.
  EXPECT_FALSE(client.pairStatus(session.pairingId).redeemed);
  ASSERT_TRUE(
      tavrin_test::redeem_pairing(world_.server.state(), session.pairingId, "Tablet", "android"));
  const auto status = client.pairStatus(session.pairingId);
  EXPECT_TRUE(status.redeemed);
  EXPECT_EQ(status.redeemedDevice, "Tablet");
}

TEST_F(AccountFacadeTest, SignOutDropsTheTokenOnlyOnSuccess) {
  // Two replies for the same action, each good for one call: the first logout meets the 500, the
  // second the success. Swapping them would break the test.
  world_.server.script_action("messenger-external", "auth_logout", {.status = 500, .times = 1});
  world_.server.script_action("messenger-external", "auth_logout",
                              {.body = R"({"success":true,"data":null})", .times = 1});
  const auto client = anna();
  EXPECT_THROW(client.logout(), FfiApiError);
  // After the refused logout the client still holds its token, which is what lets the second
  // attempt go out signed in.
  EXPECT_EQ(client.token(), std::string(kAnnaToken));
  client.logout();
  EXPECT_EQ(client.token(), std::nullopt);
}

}  // namespace
}  // namespace account_facade_test
