// Two devices chat end to end through the proxies, the library and the
// stand-in server's key directory and relay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/message_test_support.hpp"
#include "xbind/app_proxies.hpp"

namespace e2e_facade_test {
namespace {

namespace b = tavrin_app::binding;
using Bytes = std::vector<std::uint8_t>;
using tavrin_test::support::kAnnaToken;
using tavrin_test::support::kBenToken;
using tavrin_test::support::MessagingWorld;

// Ben publishes keys and Anna claims one of them, opens a session with it and sends a first
// message, which Ben fetches, decrypts and acknowledges. Account state lives in pickles that the
// caller holds, each opened with its device's key, while the server keeps only published keys and
// relayed messages. The steps depend on each other: keys must be published before the claim, and
// the message acknowledged after it is decrypted.
TEST(E2eFacade, TwoDevicesPublishClaimRelayAndDecrypt) {
  MessagingWorld world;
  world.seed();
  const auto anna = b::FfiClient::withToken(world.server.base_url(), kAnnaToken);
  const auto ben = b::FfiClient::withToken(world.server.base_url(), kBenToken);
  const Bytes anna_key(32, 0xA1);
  const Bytes ben_key(32, 0xB2);

  // Ben's device: account, identity and one-time keys on the server.
  const auto ben_init = b::e2eCreateAccount(ben_key);
  EXPECT_FALSE(ben.e2eAccountStatus().hasAccount);
  // Works on Ben's pickle and returns a new one holding the three keys; later steps must continue
  // from that one, not from ben_init.
  const auto ben_otks = b::e2eGenerateOneTimeKeys(ben_init.accountPickle, ben_key, 3);
  const auto ben_published = ben.e2ePublishKeys(ben_init.identityKeys.ed25519,
                                                ben_init.identityKeys.curve25519, ben_otks.otks);
  EXPECT_EQ(ben_published.otksStored, 3);
  // Runs after the upload has stored all three keys, and its result is the pickle Ben uses from
  // here on.
  const auto ben_account = b::e2eMarkOtksPublished(ben_otks.accountPickle, ben_key);
  EXPECT_TRUE(ben.e2eZustandGehoertMir(ben_account, ben_key, world.ben.id));

  // Anna's device: published through the composite, then she claims Ben's key.
  const auto anna_init = b::e2eCreateAccount(anna_key);
  const auto ensured = anna.e2eEnsurePublished(anna_init.accountPickle, anna_key);
  EXPECT_TRUE(ensured.republished);
  EXPECT_TRUE(ensured.hasAccount);
  // Anna's keys are already on the server, so nothing is published again, and even a key of 31
  // bytes raises no error.
  EXPECT_FALSE(anna.e2eEnsurePublished(anna_init.accountPickle, Bytes(31, 0)).republished);

  const auto devices = anna.e2eGetIdentity(world.ben.id);
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].identityKeyCurve25519, ben_init.identityKeys.curve25519);
  const auto claim = anna.e2eClaimPrekey(world.ben.id, {});
  ASSERT_EQ(claim.bundles.size(), 1u);
  const auto& bundle = claim.bundles[0];

  const auto started =
      b::e2eStartOutboundSession(anna_init.accountPickle, anna_key, bundle.identityKeyCurve25519,
                                 bundle.otkPublicKey, {'H', 'a', 'l', 'l', 'o'});
  // Addressed to the account id from the claimed bundle, not to Ben's user id.
  EXPECT_GT(anna.e2eSend(bundle.accountId, started.message.messageType, started.message.ciphertext),
            0);

  const auto inbox = ben.e2eMessages();
  ASSERT_EQ(inbox.size(), 1u);
  const b::FfiE2eMessage received{inbox[0].messageType, inbox[0].ciphertext};
  // Needs the pickle that holds the private half of the claimed one-time key, plus the sender's
  // identity key delivered with the message.
  const auto accepted =
      b::e2eAcceptInboundSession(ben_account, ben_key, inbox[0].senderIdentityCurve25519, received);
  EXPECT_EQ(accepted.plaintext, (Bytes{'H', 'a', 'l', 'l', 'o'}));
  EXPECT_EQ(ben.e2eAck({inbox[0].id}), 1);
  EXPECT_TRUE(ben.e2eMessages().empty());

  // Both sides agree only if the relay delivered Anna's real identity key.
  EXPECT_EQ(
      b::e2eSafetyNumber(anna_init.identityKeys.curve25519, ben_init.identityKeys.curve25519),
      b::e2eSafetyNumber(inbox[0].senderIdentityCurve25519, ben_init.identityKeys.curve25519));
  // A key other than the one that sealed the pickle gives false, not an exception.
  EXPECT_FALSE(anna.e2eZustandGehoertMir(anna_init.accountPickle, Bytes(32, 0), world.anna.id));
}

}  // namespace
}  // namespace e2e_facade_test
