// Federation through the proxies and the library against the stand-in server:
// identities, the directory, invites, contacts and reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/message_test_support.hpp"
#include "server/federation_store.hpp"
#include "xbind/app_proxies.hpp"

namespace federation_facade_test {
namespace {

namespace b = tavrin_app::binding;
using tavrin_test::support::kAnnaToken;
using tavrin_test::support::kBenToken;
using tavrin_test::support::MessagingWorld;

// Plays one federation story from start to end against a single seeded server. Three accounts
// register freshly generated public keys as their identities, an invite then links two of them as
// contacts, and blocking, burning an invite and reporting a message follow. The steps share the
// server's state, so their order counts: the contact list is read once an accepted invite has
// filled it, and a blocked contact is looked up again by a new request.
TEST(FederationFacade, IdentitiesInvitesContactsAndReports) {
  MessagingWorld world;
  world.seed();
  tavrin_test::seed_federation_directory(world.server.state());
  const auto anna = b::FfiClient::withToken(world.server.base_url(), kAnnaToken);
  const auto ben = b::FfiClient::withToken(world.server.base_url(), kBenToken);

  EXPECT_TRUE(anna.fedStatus().federationEnabled);
  // Having no identity yet is an empty result, not an error.
  EXPECT_EQ(anna.fedIdentityMe(), std::nullopt);
  const auto anna_key = b::cryptoGenerateKeyPair();
  const auto registered = anna.fedIdentityRegister(anna_key.publicKeyB64url, "Anna B.");
  ASSERT_TRUE(registered.has_value());
  EXPECT_EQ(registered->publicKey, anna_key.publicKeyB64url);
  EXPECT_TRUE(registered->isLocal);
  const auto me = anna.fedIdentityMe();
  ASSERT_TRUE(me.has_value());
  EXPECT_EQ(me->id, registered->id);
  const auto ben_key = b::cryptoGenerateKeyPair();
  ASSERT_TRUE(ben.fedIdentityRegister(ben_key.publicKeyB64url, "Ben K.").has_value());

  // This key was generated a moment ago and never registered, so the lookup must miss.
  const auto unknown = anna.fedDirectoryLookup(b::cryptoGenerateKeyPair().publicKeyB64url);
  EXPECT_FALSE(unknown.found);
  EXPECT_EQ(unknown.identity, std::nullopt);

  const auto invite = anna.fedInviteCreate(1, std::nullopt);
  ASSERT_TRUE(invite.inviteUri.has_value());
  EXPECT_TRUE(invite.isActive);
  EXPECT_TRUE(ben.fedInviteAccept(*invite.inviteUri));
  const auto clara =
      b::FfiClient::withToken(world.server.base_url(), tavrin_test::support::kClaraToken);
  // Clara registers first, so a missing identity cannot be the reason for her refusal.
  ASSERT_TRUE(clara.fedIdentityRegister(b::cryptoGenerateKeyPair().publicKeyB64url, "Clara W.")
                  .has_value());
  EXPECT_FALSE(clara.fedInviteAccept(*invite.inviteUri)) << "an invite of one use is spent";

  const auto contacts = anna.fedContacts();
  // Exactly one contact: Clara's refused attempt must leave no entry.
  ASSERT_EQ(contacts.size(), 1u);
  EXPECT_FALSE(contacts[0].isBlocked);
  EXPECT_TRUE(anna.fedContactBlock(contacts[0].peerIdentityId));
  // The earlier list is a snapshot and would still say unblocked, hence the new request.
  EXPECT_TRUE(anna.fedContacts()[0].isBlocked);
  EXPECT_TRUE(anna.fedContactUnblock(contacts[0].peerIdentityId));

  const auto second = anna.fedInviteCreate(5, 3600);
  EXPECT_TRUE(anna.fedInviteBurn(second.id));
  const auto invites = anna.fedInviteList();
  const auto burnt = std::find_if(invites.begin(), invites.end(),
                                  [&](const auto& entry) { return entry.id == second.id; });
  // A burnt invite stays in the list, marked inactive.
  ASSERT_NE(burnt, invites.end());
  EXPECT_FALSE(burnt->isActive);

  const auto message = anna.sendMessage(world.group, "Werbung!", std::nullopt);
  EXPECT_NO_THROW(ben.fedReportMessage(message.id, "spam", "Werbung im Gruppenchat"));
}

}  // namespace
}  // namespace federation_facade_test
