// Two users on the stand-in server chat end to end with our own Olm: each
// publishes a device account, Anna claims one of Ben's one-time keys, opens a
// session and relays a message; Ben fetches, decrypts and acknowledges it, and
// the next fetch is empty. Key material from the server goes through the Olm
// layer's checks before it is used.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/e2e_keys.hpp"
#include "api/e2e_relay.hpp"
#include "e2e/e2e.hpp"
#include "e2e_test_support.hpp"
#include "message_test_support.hpp"
#include "net/api_client.hpp"

namespace e2e_relay_scenario_test {
namespace {

using namespace tavrin_core::net::api_client;
namespace api = tavrin_core::api;
namespace e2e = tavrin_core::e2e;
using e2e_test::bytes_of;
using e2e_test::text_of;
using tavrin_test::support::MessagingWorld;

template <class T>
std::string outcome(const ApiResult<T>& result) {
  return result ? "success" : describe(result.error());
}

// One installation: an Olm account kept as its pickle, as the application keeps it.
struct Installation {
  ApiClient client;
  std::vector<std::uint8_t> key;
  std::string account;
  e2e::E2eIdentityKeys identity;
  std::int64_t account_id = 0;

  Installation(const MessagingWorld& world, const char* token, std::uint8_t seed)
      : client(ApiClient::with_token(world.server.base_url(), std::string(token))),
        key(e2e_test::pickle_key(seed)) {}

  void publish(std::uint32_t one_time_keys) {
    auto created = e2e::create_account(key);
    ASSERT_TRUE(created);
    identity = created->identity_keys;
    auto generated = e2e::generate_one_time_keys(created->account_pickle, key, one_time_keys);
    ASSERT_TRUE(generated);
    std::vector<tavrin_core::models::E2eOtkPayload> otks;
    for (const auto& otk : generated->otks) otks.push_back({otk.key_id, otk.public_key});
    auto published = api::e2e_publish_keys(client, identity.ed25519, identity.curve25519, otks);
    ASSERT_TRUE(published) << outcome(published);
    EXPECT_EQ(published->otks_stored, one_time_keys);
    account_id = published->account_id;
    auto marked = e2e::mark_otks_published(generated->account_pickle, key);
    ASSERT_TRUE(marked);
    account = *marked;
  }
};

class E2eRelayScenario : public testing::Test {
 protected:
  void SetUp() override { world_.seed(); }
  MessagingWorld world_;
};

TEST_F(E2eRelayScenario, AnnaWritesBenEndToEnd) {
  Installation anna(world_, tavrin_test::support::kAnnaToken, 11);
  Installation ben(world_, tavrin_test::support::kBenToken, 22);
  ASSERT_NO_FATAL_FAILURE(anna.publish(3));
  ASSERT_NO_FATAL_FAILURE(ben.publish(3));

  // Anna looks Ben's devices up and claims a bundle for the one she finds.
  auto devices = api::e2e_get_identity(anna.client, world_.ben.id);
  ASSERT_TRUE(devices) << outcome(devices);
  ASSERT_EQ(devices->accounts.size(), 1u);
  EXPECT_EQ(devices->accounts[0].identity_key_curve25519, ben.identity.curve25519);
  auto claim = api::e2e_claim_prekey(anna.client, world_.ben.id, {});
  ASSERT_TRUE(claim) << outcome(claim);
  ASSERT_EQ(claim->bundles.size(), 1u);
  const auto& bundle = claim->bundles[0];
  EXPECT_EQ(bundle.account_id, ben.account_id);

  // The session starts from the server's key texts; the Olm layer decodes them strictly.
  auto outbound =
      e2e::start_outbound_session(anna.account, anna.key, bundle.identity_key_curve25519,
                                  bundle.otk_public_key, bytes_of("Hallo Ben!"));
  ASSERT_TRUE(outbound) << outbound.error().display_text();
  EXPECT_EQ(outbound->message.message_type, 0);
  auto sent = api::e2e_send(anna.client, bundle.account_id, outbound->message.message_type,
                            outbound->message.ciphertext);
  ASSERT_TRUE(sent) << outcome(sent);

  // Ben fetches, decrypts with his account and acknowledges.
  auto inbox = api::e2e_messages(ben.client);
  ASSERT_TRUE(inbox) << outcome(inbox);
  ASSERT_EQ(inbox->size(), 1u);
  const auto& arrived = inbox->front();
  EXPECT_EQ(arrived.id, *sent);
  EXPECT_EQ(arrived.sender_user_id, world_.anna.id);
  EXPECT_EQ(arrived.sender_account_id, anna.account_id);
  ASSERT_TRUE(arrived.message_type == 0 || arrived.message_type == 1);
  const e2e::WireMessage wire{static_cast<std::uint8_t>(arrived.message_type), arrived.ciphertext};
  auto inbound =
      e2e::accept_inbound_session(ben.account, ben.key, arrived.sender_identity_curve25519, wire);
  ASSERT_TRUE(inbound) << inbound.error().display_text();
  EXPECT_EQ(text_of(inbound->plaintext), "Hallo Ben!");
  ben.account = inbound->account_pickle;

  auto ack = api::e2e_ack(ben.client, {arrived.id});
  ASSERT_TRUE(ack) << outcome(ack);
  EXPECT_EQ(*ack, 1);
  auto again = api::e2e_messages(ben.client);
  ASSERT_TRUE(again) << outcome(again);
  EXPECT_TRUE(again->empty());

  // Ben answers on the session just opened; Anna reads it with hers.
  auto reply = e2e::session_encrypt(inbound->session_pickle, ben.key, bytes_of("Hallo Anna!"));
  ASSERT_TRUE(reply);
  ASSERT_TRUE(api::e2e_send(ben.client, anna.account_id, reply->message.message_type,
                            reply->message.ciphertext));
  auto anna_inbox = api::e2e_messages(anna.client);
  ASSERT_TRUE(anna_inbox) << outcome(anna_inbox);
  ASSERT_EQ(anna_inbox->size(), 1u);
  EXPECT_EQ(anna_inbox->front().message_type, 1);
  auto read = e2e::session_decrypt(outbound->session_pickle, anna.key,
                                   {static_cast<std::uint8_t>(anna_inbox->front().message_type),
                                    anna_inbox->front().ciphertext});
  ASSERT_TRUE(read) << read.error().display_text();
  EXPECT_EQ(text_of(read->plaintext), "Hallo Anna!");

  // Ben's one-time key went to Anna and to nobody else.
  auto status = api::e2e_account_status(ben.client);
  ASSERT_TRUE(status) << outcome(status);
  EXPECT_EQ(status->otks_remaining, 2);
}

// Ben signs in again: the new session has no device account until the
// installation publishes its identity keys again, and then it has the old
// one, with its id, its one-time keys and what waited in its inbox. The old
// session no longer answers for it, and nobody else can take its keys.
TEST_F(E2eRelayScenario, ANewSignInTakesItsUsersAccountAlong) {
  Installation anna(world_, tavrin_test::support::kAnnaToken, 11);
  Installation ben(world_, tavrin_test::support::kBenToken, 22);
  ASSERT_NO_FATAL_FAILURE(anna.publish(1));
  ASSERT_NO_FATAL_FAILURE(ben.publish(3));
  auto claim = api::e2e_claim_prekey(anna.client, world_.ben.id, {});
  ASSERT_TRUE(claim) << outcome(claim);
  ASSERT_EQ(claim->bundles.size(), 1u);
  const auto& bundle = claim->bundles[0];
  auto outbound =
      e2e::start_outbound_session(anna.account, anna.key, bundle.identity_key_curve25519,
                                  bundle.otk_public_key, bytes_of("Während du weg warst"));
  ASSERT_TRUE(outbound);
  auto sent = api::e2e_send(anna.client, bundle.account_id, outbound->message.message_type,
                            outbound->message.ciphertext);
  ASSERT_TRUE(sent) << outcome(sent);

  world_.server.state().with(
      [&](tavrin_test::StateData& data) { data.session_tokens["tok-ben-neu"] = world_.ben.id; });
  const ApiClient neu = ApiClient::with_token(world_.server.base_url(), "tok-ben-neu");
  auto vorher = api::e2e_messages(neu);
  ASSERT_FALSE(vorher);
  EXPECT_TRUE(std::holds_alternative<NotFound>(vorher.error())) << describe(vorher.error());

  auto ensured = api::e2e_ensure_published(neu, ben.account, ben.key);
  ASSERT_TRUE(ensured) << outcome(ensured);
  EXPECT_TRUE(ensured->republished);
  EXPECT_EQ(ensured->account_id, ben.account_id);
  EXPECT_EQ(ensured->otks_remaining, 2);
  auto inbox = api::e2e_messages(neu);
  ASSERT_TRUE(inbox) << outcome(inbox);
  ASSERT_EQ(inbox->size(), 1u);
  EXPECT_EQ(inbox->front().id, *sent);
  auto alt = api::e2e_messages(ben.client);
  ASSERT_FALSE(alt);
  EXPECT_TRUE(std::holds_alternative<NotFound>(alt.error())) << describe(alt.error());
  auto again = api::e2e_ensure_published(neu, ben.account, ben.key);
  ASSERT_TRUE(again) << outcome(again);
  EXPECT_FALSE(again->republished);

  // Ben's keys under Clara's session, or his Curve25519 key with another
  // Ed25519 key under his older session, are refused and move nothing.
  const ApiClient clara =
      ApiClient::with_token(world_.server.base_url(), tavrin_test::support::kClaraToken);
  const auto fremd = e2e::create_account(e2e_test::pickle_key(33));
  ASSERT_TRUE(fremd);
  struct Refusal {
    const char* name;
    const ApiClient& client;
    std::string ed25519;
  };
  const std::vector<Refusal> refusals{
      {"AnotherUser", clara, ben.identity.ed25519},
      {"OtherSigningKey", ben.client, fremd->identity_keys.ed25519}};
  for (const auto& r : refusals) {
    auto published = api::e2e_publish_keys(r.client, r.ed25519, ben.identity.curve25519, {});
    ASSERT_FALSE(published) << r.name;
    EXPECT_TRUE(std::holds_alternative<Server>(published.error())) << describe(published.error());
  }
  auto still = api::e2e_account_status(neu);
  ASSERT_TRUE(still) << outcome(still);
  EXPECT_TRUE(still->has_account);
  EXPECT_EQ(still->account_id, ben.account_id);
  auto devices = api::e2e_get_identity(anna.client, world_.ben.id);
  ASSERT_TRUE(devices) << outcome(devices);
  EXPECT_EQ(devices->accounts.size(), 1u);
}

TEST_F(E2eRelayScenario, KeysThatAreNotStrictBase64OfTheRightLengthAreRefused) {
  Installation anna(world_, tavrin_test::support::kAnnaToken, 11);
  Installation ben(world_, tavrin_test::support::kBenToken, 22);
  ASSERT_NO_FATAL_FAILURE(anna.publish(1));
  ASSERT_NO_FATAL_FAILURE(ben.publish(1));
  auto claim = api::e2e_claim_prekey(anna.client, world_.ben.id, {});
  ASSERT_TRUE(claim) << outcome(claim);
  ASSERT_EQ(claim->bundles.size(), 1u);
  const auto& bundle = claim->bundles[0];

  const std::string identity = bundle.identity_key_curve25519;
  const std::string otk = bundle.otk_public_key;
  struct Tampered {
    const char* name;
    std::string identity;
    std::string otk;
    e2e::E2eError::Case expected;
  };
  const std::vector<Tampered> cases{
      {"IdentityCutShort", identity.substr(0, 42), otk, e2e::E2eError::Case::InvalidIdentityKey},
      {"IdentityUrlAlphabet", "-" + identity.substr(1), otk,
       e2e::E2eError::Case::InvalidIdentityKey},
      {"IdentityWithWhiteSpace", identity + " ", otk, e2e::E2eError::Case::InvalidIdentityKey},
      {"IdentityEmpty", "", otk, e2e::E2eError::Case::InvalidIdentityKey},
      {"OneTimeKeyTooLong", identity, otk + "AAAA", e2e::E2eError::Case::InvalidOtk},
      {"OneTimeKeyEmpty", identity, "", e2e::E2eError::Case::InvalidOtk},
  };
  for (const auto& c : cases) {
    auto session =
        e2e::start_outbound_session(anna.account, anna.key, c.identity, c.otk, bytes_of("x"));
    ASSERT_FALSE(session) << c.name;
    EXPECT_EQ(session.error().kind(), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace e2e_relay_scenario_test
