// The key directory and relay endpoints over loopback against the stand-in
// server: what each method sends, how errors pass through, and what the
// directory hands out (each one-time key once) and the relay keeps.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "api/e2e_keys.hpp"
#include "api/e2e_relay.hpp"
#include "e2e_test_support.hpp"
#include "endpoint_test_support.hpp"
#include "server/e2e_store.hpp"

namespace e2e_endpoints_test {
namespace {

using namespace tavrin_core::net::api_client;
using namespace tavrin_test::endpoints;
using tavrin_core::models::E2eOtkPayload;
using tavrin_test::E2eData;
using tavrin_test::StateData;
namespace support = tavrin_test::support;

// An empty object decodes into every response type used here because their members may be absent.
// It suits tests that look at the request alone, and as an account status it means that the server
// knows no account.
constexpr const char* kEmptyData = R"({"success":true,"data":{}})";

// Reduces the generated one-time keys to the id and public key that are published. The order is
// kept because the claim test expects the directory to hand the keys out in the order they were
// published.
std::vector<E2eOtkPayload> payloads(const std::vector<tavrin_core::e2e::E2eOtk>& otks) {
  std::vector<E2eOtkPayload> result;
  for (const auto& otk : otks) result.push_back({otk.key_id, otk.public_key});
  return result;
}

// Shared helpers for the tests below. A client made without a token acts as Anna, so what is
// published with kAnnaToken is what client() later finds as its own account.
class E2eEndpointsTest : public EndpointTest {
 protected:
  // Publishes `device` for the session `token`; returns its account id.
  std::int64_t publish(const e2e_test::Device& device, const char* token) {
    // Publishing goes through the real endpoint and not straight into the server's state, so the
    // directory holds exactly the texts that a client sends.
    auto published = api::e2e_publish_keys(client(token), device.identity.ed25519,
                                           device.identity.curve25519, payloads(device.otks));
    // This cannot be an ASSERT: its fatal form returns without a value and compiles only in void
    // functions. A failed call is recorded here and gives 0, which a caller that depends on the id
    // can check for.
    EXPECT_TRUE(published) << outcome(published);
    return published ? published->account_id : 0;
  }

  // A further signed-in session of `user_id`: the user's second device.
  void add_device_token(const char* token, std::int64_t user_id) {
    // Registers just the session. The second device has no account in the directory until publish
    // runs with this token.
    with_state([&](StateData& data) { data.area<E2eData>().device_tokens[token] = user_id; });
  }
};

// ---- keys sent, in their order ----

class E2eEndpointKeys : public E2eEndpointsTest, public testing::WithParamInterface<SentCase> {};

// The answer's content does not matter here, since the calls drop their results; the check is on
// method, query and body.
TEST_P(E2eEndpointKeys, SendsTheKeysInOrder) { expect_sent(GetParam(), kEmptyData); }

// Bodies are compared as text, so the order of members counts: names are sorted, while lists keep
// the order of the caller, as k2 before k1 and 7 before 3 show. An empty skip list is left out of
// the claim, but empty otks and message_ids are sent as []. Negative ids go out unchanged. The GET
// calls have no body and put their parameters in the query.
INSTANTIATE_TEST_SUITE_P(
    Cases, E2eEndpointKeys,
    testing::Values(
        SentCase{"AccountStatus", "e2e_account_status",
                 [](const ApiClient& c) { (void)api::e2e_account_status(c); }, "GET", "", ""},
        SentCase{"PublishWithoutOneTimeKeys", "e2e_publish_keys",
                 [](const ApiClient& c) { (void)api::e2e_publish_keys(c, "ed", "cu", {}); }, "POST",
                 "", R"({"identity_key_curve25519":"cu","identity_key_ed25519":"ed","otks":[]})"},
        SentCase{
            "PublishWithOneTimeKeys", "e2e_publish_keys",
            [](const ApiClient& c) {
              (void)api::e2e_publish_keys(c, "ed", "cu", {{"k2", "p2"}, {"k1", "p1"}});
            },
            "POST", "",
            R"({"identity_key_curve25519":"cu","identity_key_ed25519":"ed","otks":[{"key_id":"k2","public_key":"p2"},{"key_id":"k1","public_key":"p1"}]})"},
        SentCase{"RefillEmpty", "e2e_refill_otks",
                 [](const ApiClient& c) { (void)api::e2e_refill_otks(c, {}); }, "POST", "",
                 R"({"otks":[]})"},
        SentCase{"ClaimWithoutSkips", "e2e_claim_prekey",
                 [](const ApiClient& c) { (void)api::e2e_claim_prekey(c, 2, {}); }, "POST", "",
                 R"({"target_user_id":2})"},
        SentCase{"ClaimWithSkips", "e2e_claim_prekey",
                 [](const ApiClient& c) {
                   (void)api::e2e_claim_prekey(c, -2, {9, -1});
                 },
                 "POST", "", R"({"skip_account_ids":[9,-1],"target_user_id":-2})"},
        SentCase{"DeviceIdentities", "e2e_get_identity",
                 [](const ApiClient& c) { (void)api::e2e_get_identity(c, 12); }, "GET",
                 "&user_id=12", ""},
        SentCase{"SendNormalMessage", "e2e_send",
                 [](const ApiClient& c) { (void)api::e2e_send(c, -3, 1, "AAE="); }, "POST", "",
                 R"({"ciphertext":"AAE=","message_type":1,"recipient_account_id":-3})"},
        SentCase{"SendTypeAtTheTop", "e2e_send",
                 [](const ApiClient& c) { (void)api::e2e_send(c, 4, 255, ""); }, "POST", "",
                 R"({"ciphertext":"","message_type":255,"recipient_account_id":4})"},
        SentCase{"Inbox", "e2e_messages", [](const ApiClient& c) { (void)api::e2e_messages(c); },
                 "GET", "", ""},
        SentCase{"AckNothing", "e2e_ack", [](const ApiClient& c) { (void)api::e2e_ack(c, {}); },
                 "POST", "", R"({"message_ids":[]})"},
        SentCase{"AckInGivenOrder", "e2e_ack",
                 [](const ApiClient& c) {
                   (void)api::e2e_ack(c, {7, 3});
                 },
                 "POST", "", R"({"message_ids":[7,3]})"}),
    CaseName{});

TEST_F(E2eEndpointsTest, OwnershipCheckNamesTheOwnKeyAfterTheUser) {
  const e2e_test::Device device(1);
  // With no accounts in the answer the verdict is of no interest; the test reads the recorded
  // query only.
  script("e2e_get_identity", {.body = kEmptyData});
  (void)api::e2e_zustand_gehoert_mir(client(), device.account, device.key, 5);
  // The key comes out of the pickle and is form-encoded, because a raw plus sign in a form-encoded
  // query would be read as a space and name a different key.
  EXPECT_EQ(last_request("e2e_get_identity").raw_query,
            "mod=messenger-external/e2e_get_identity&area=frontend&user_id=5"
            "&identity_key_curve25519=" +
                form_encode(device.identity.curve25519));
}

// ---- error pass-through ----

std::vector<NamedCall> all_methods() {
  // Static because the calls run after this function has returned, and because lambdas without a
  // capture can still use a static local. A plain local would be gone by then.
  static const e2e_test::Device device(1);
  // Each entry pairs a call with the action of the first request it makes, which is where the
  // tests script their answer. An action may appear twice, once for the plain method and once for
  // a composite built on it.
  return {
      {"e2e_account_status",
       as_any_call([](const ApiClient& c) { return api::e2e_account_status(c); })},
      {"e2e_publish_keys",
       as_any_call([](const ApiClient& c) { return api::e2e_publish_keys(c, "e", "c", {}); })},
      {"e2e_refill_otks",
       as_any_call([](const ApiClient& c) { return api::e2e_refill_otks(c, {}); })},
      {"e2e_claim_prekey",
       as_any_call([](const ApiClient& c) { return api::e2e_claim_prekey(c, 2, {}); })},
      {"e2e_get_identity",
       as_any_call([](const ApiClient& c) { return api::e2e_get_identity(c, 2); })},
      // The composites pass on the failure of their first request.
      {"e2e_account_status", as_any_call([](const ApiClient& c) {
         // The account status is asked before the pickle is opened, so a failed status request
         // ends the call and nothing is published.
         return api::e2e_ensure_published(c, device.account, device.key);
       })},
      {"e2e_get_identity", as_any_call([](const ApiClient& c) {
         // Here the pickle is opened first, and an unreadable one gives false without a request.
         // The device must therefore be valid for the scripted error to be reached at all.
         return api::e2e_zustand_gehoert_mir(c, device.account, device.key, 1);
       })},
      {"e2e_send", as_any_call([](const ApiClient& c) { return api::e2e_send(c, 1, 0, "AA=="); })},
      {"e2e_messages", as_any_call([](const ApiClient& c) { return api::e2e_messages(c); })},
      {"e2e_ack", as_any_call([](const ApiClient& c) { return api::e2e_ack(c, {1}); })},
  };
}

class E2eEndpointErrors : public E2eEndpointsTest, public testing::WithParamInterface<ErrorCase> {};

// Runs every listed method against one error case, so a new endpoint is covered by adding it to
// all_methods().
TEST_P(E2eEndpointErrors, PassThroughUnchanged) {
  expect_passed_through(all_methods(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, E2eEndpointErrors, testing::ValuesIn(common_error_cases()),
                         CaseName{});

TEST_F(E2eEndpointsTest, DataMissingFromASuccessIsDecoding) {
  // success true without "data": null is neither object nor array.
  for (const auto& method : all_methods()) {
    if (std::string_view(method.action) == "e2e_get_identity") continue;  // below, with its text
    // The scripted answer is good for one request, so it cannot leak into the next method that
    // uses the same server.
    script(method.action, {.body = R"({"success":true})", .times = 1});
    const auto error = method.call(client());
    ASSERT_TRUE(error.has_value()) << method.action;
    EXPECT_TRUE(std::holds_alternative<Decoding>(*error))
        << method.action << ": " << describe(*error);
  }
  expect_decoding_error(
      "e2e_get_identity", R"({"success":true})",
      [&]() -> std::optional<ApiError> { return error_of(api::e2e_get_identity(client(), 1)); },
      "invalid type: null, expected struct E2eGetIdentityResponse");
}

TEST_F(E2eEndpointsTest, UndecodableAnswersFailWithTheDecodersText) {
  // One unreadable inbox message loses the whole fetch.
  expect_decoding_error(
      "e2e_messages", R"({"success":true,"data":{"messages":[{"id":1},{"ciphertext":null}]}})",
      [&]() -> std::optional<ApiError> { return error_of(api::e2e_messages(client())); },
      "invalid type: null, expected a string");
  // The ids in this list are strict, so a number sent as text fails the claim, although the same
  // text would be accepted as a bundle's account_id.
  expect_decoding_error(
      "e2e_claim_prekey", R"({"success":true,"data":{"account_ids":["17"]}})",
      [&]() -> std::optional<ApiError> { return error_of(api::e2e_claim_prekey(client(), 2, {})); },
      "invalid type: string \"17\", expected i64");
}

// Two files at the secure size limit, encrypted and in base64, pass the usual
// 10 MiB of an answer; an inbox refused for its size could never be emptied.
// Every other answer keeps the usual bound.
TEST_F(E2eEndpointsTest, TheInboxIsReadPastTheUsualAnswerSize) {
  // Each ciphertext has 6 MiB, so one would still fit the usual limit of 10 MiB; two make 12582912
  // characters against 10485760 bytes. The length is a multiple of four, as padded base64
  // requires.
  const std::string ciphertext(6u * 1024u * 1024u, 'A');
  std::string messages;
  for (int id = 1; id <= 2; ++id) {
    if (id > 1) messages += ',';
    messages += R"({"id":)" + std::to_string(id) +
                R"(,"sender_account_id":7,"sender_user_id":2,"sender_identity_curve25519":"k",)"
                R"("message_type":1,"ciphertext":")" +
                ciphertext + R"(","created_at":"2024-05-08 12:00:00"})";
  }
  const std::string answer = R"({"success":true,"data":{"messages":[)" + messages + "]}}";

  script("e2e_messages", {.body = answer, .times = 1});
  auto inbox = api::e2e_messages(client());
  ASSERT_TRUE(inbox) << outcome(inbox);
  ASSERT_EQ(inbox->size(), 2u);
  // Checks the last message, the one that lies across the usual limit, for its full length, so a
  // body cut short would show.
  EXPECT_EQ(inbox->back().ciphertext.size(), ciphertext.size());

  // The same body goes to another endpoint, so the size limit alone makes the difference. The
  // error is Network and not Decoding because the answer is refused before it is parsed.
  script("e2e_get_identity", {.body = answer, .times = 1});
  const auto identity = error_of(api::e2e_get_identity(client(), 1));
  ASSERT_TRUE(identity.has_value());
  EXPECT_EQ(*identity, ApiError{Network{"response body exceeds 10485760 bytes"}});
}

// ---- the directory's state ----

TEST_F(E2eEndpointsTest, EachOneTimeKeyIsClaimedExactlyOnce) {
  // The argument is the number of one-time keys the device is created with; the status below must
  // report the same 2.
  const e2e_test::Device anna(2);
  const std::int64_t account = publish(anna, support::kAnnaToken);
  // publish returns 0 after a failure, and the comparisons below would mean nothing with that id.
  ASSERT_GT(account, 0);

  auto status = api::e2e_account_status(client());
  ASSERT_TRUE(status) << outcome(status);
  EXPECT_EQ(*status, (api::responses::E2eAccountStatusResponse{true, account, 2}));

  const auto ben = client(support::kBenToken);
  // One claim takes one key from the device, so two rounds use up both keys. The skip list stays
  // empty, which shows that the directory itself keeps count of what it gave out.
  for (const auto& otk : anna.otks) {
    auto claim = api::e2e_claim_prekey(ben, world_.anna.id, {});
    ASSERT_TRUE(claim) << outcome(claim);
    ASSERT_EQ(claim->bundles.size(), 1u);
    // Exactly what the directory holds, in the order published.
    EXPECT_EQ(claim->bundles[0],
              (api::responses::E2eBundle{account, anna.identity.ed25519, anna.identity.curve25519,
                                         otk.key_id, otk.public_key}));
    EXPECT_EQ(claim->account_ids, std::vector<std::int64_t>{account});
  }
  // With no keys left the claim still succeeds. The bundle list is empty but account_ids names the
  // device, so a caller can tell a device without keys from a user without devices.
  auto exhausted = api::e2e_claim_prekey(ben, world_.anna.id, {});
  ASSERT_TRUE(exhausted) << outcome(exhausted);
  EXPECT_TRUE(exhausted->bundles.empty());
  EXPECT_EQ(exhausted->account_ids, std::vector<std::int64_t>{account});

  auto refilled = api::e2e_refill_otks(client(), {{"AAAAAAAAAAk", "new"}});
  ASSERT_TRUE(refilled) << outcome(refilled);
  // The stock was at 0, so one new key gives 1 stored and 1 remaining.
  EXPECT_EQ(*refilled, (api::responses::E2ePublishKeysResponse{account, 1, 1}));
}

TEST_F(E2eEndpointsTest, ClaimsSkipTheNamedDevicesAndTheOwnOne) {
  add_device_token("tok-anna-laptop", world_.anna.id);
  // Both belong to Anna and have one key each; the different second arguments give them different
  // identities.
  const e2e_test::Device phone(1, 3), laptop(1, 4);
  const auto phone_id = publish(phone, support::kAnnaToken);
  const auto laptop_id = publish(laptop, "tok-anna-laptop");

  // Skipping the phone leaves its key unused, while this claim takes the laptop's only one. The
  // next claim depends on that.
  auto skipping = api::e2e_claim_prekey(client(support::kBenToken), world_.anna.id, {phone_id});
  ASSERT_TRUE(skipping) << outcome(skipping);
  ASSERT_EQ(skipping->bundles.size(), 1u);
  EXPECT_EQ(skipping->bundles[0].account_id, laptop_id);

  // Anna's phone asks for her own devices: only the laptop comes back.
  auto own = api::e2e_claim_prekey(client(), world_.anna.id, {});
  ASSERT_TRUE(own) << outcome(own);
  EXPECT_TRUE(own->bundles.empty());  // the laptop's only key went to Ben
  // The phone is missing although no skip was given: the directory leaves out the account of the
  // asking session.
  EXPECT_EQ(own->account_ids, std::vector<std::int64_t>{laptop_id});

  auto identities = api::e2e_get_identity(client(support::kBenToken), world_.anna.id);
  ASSERT_TRUE(identities) << outcome(identities);
  ASSERT_EQ(identities->accounts.size(), 2u);
  // The listing follows the order of publishing, phone first and laptop second, so index 1 is the
  // laptop.
  EXPECT_EQ(identities->accounts[1].identity_key_curve25519, laptop.identity.curve25519);
  // This request names no key of its own, so the server has nothing to give a verdict on.
  EXPECT_FALSE(identities->ownership.has_value());
}

TEST_F(E2eEndpointsTest, EnsurePublishedRepublishesOnlyWhenTheServerForgot) {
  const e2e_test::Device device(3);
  // Nothing has been published for Anna yet, so the status reports no account and the identity is
  // sent again from the pickle.
  auto first = api::e2e_ensure_published(client(), device.account, device.key);
  ASSERT_TRUE(first) << outcome(first);
  EXPECT_TRUE(first->republished);
  EXPECT_GT(first->account_id, 0);
  // The device was made with three one-time keys, but republishing sends the identity with an
  // empty otks list, so the server counts 0.
  EXPECT_EQ(first->otks_remaining, 0);
  EXPECT_EQ(last_request("e2e_publish_keys").body,
            R"({"identity_key_curve25519":")" + device.identity.curve25519 +
                R"(","identity_key_ed25519":")" + device.identity.ed25519 + R"(","otks":[]})");

  // Known now: the pickle is not even opened, so a damaged one does no harm.
  auto second = api::e2e_ensure_published(client(), "kaputt", device.key);
  ASSERT_TRUE(second) << outcome(second);
  EXPECT_EQ(*second, (api::E2eEnsureResult{false, first->account_id, 0}));
}

TEST_F(E2eEndpointsTest, EnsurePublishedNeedsAReadablePickleWhenTheServerForgot) {
  const e2e_test::Device device(1);
  // One byte short of the 32 that a pickle key needs. The status request still succeeds first; the
  // error arises when the pickle is opened and is reported as Decoding with the cause in its text.
  const std::vector<std::uint8_t> short_key(31, 1);
  auto bad_key = api::e2e_ensure_published(client(), device.account, short_key);
  ASSERT_FALSE(bad_key);
  EXPECT_EQ(
      bad_key.error(),
      ApiError{Decoding{"e2e-Pickle nicht lesbar: invalid pickle key (must be exactly 32 bytes)"}});

  // Makes the server appear to have forgotten the account, which forces the path that has to open
  // the pickle.
  script("e2e_account_status", {.body = kEmptyData, .times = 1});
  auto damaged = api::e2e_ensure_published(client(), "kaputt", device.key);
  ASSERT_FALSE(damaged);
  EXPECT_TRUE(std::holds_alternative<Decoding>(damaged.error()));
  // Covers both attempts above: the pickle is opened before anything is published, so a failure
  // leaves the directory untouched.
  EXPECT_TRUE(world_.server.requests().for_action(kModule, "e2e_publish_keys").empty());
}

TEST_F(E2eEndpointsTest, OwnershipFollowsTheServersVerdictOrTheExactKeyText) {
  // Same user, two identities, and just the first is published. The user id alone is therefore not
  // enough to make other count as owned.
  const e2e_test::Device mine(1, 3), other(1, 4);
  publish(mine, support::kAnnaToken);
  auto own = api::e2e_zustand_gehoert_mir(client(), mine.account, mine.key, world_.anna.id);
  ASSERT_TRUE(own) << outcome(own);
  EXPECT_TRUE(*own);
  auto foreign = api::e2e_zustand_gehoert_mir(client(), other.account, other.key, world_.anna.id);
  ASSERT_TRUE(foreign) << outcome(foreign);
  EXPECT_FALSE(*foreign);

  const std::string key = mine.identity.curve25519;
  // Scripts one identity answer and returns the verdict for mine. The user id 1 has no influence
  // because the answer is fixed. A failed call is recorded and counts as false, so the result is
  // not dereferenced when it holds an error.
  const auto listing = [&](const std::string& data) {
    script("e2e_get_identity", {.body = success_with(data.c_str()), .times = 1});
    auto verdict = api::e2e_zustand_gehoert_mir(client(), mine.account, mine.key, 1);
    EXPECT_TRUE(verdict) << outcome(verdict);
    return verdict && *verdict;
  };
  // The outer object is left open on purpose, so that each case can close it directly or add an
  // ownership member first.
  const std::string own_entry = R"({"accounts":[{"identity_key_curve25519":")" + key + R"("}])";
  // Without a verdict from the server the key list decides, and a null verdict counts as none.
  EXPECT_TRUE(listing(own_entry + "}"));
  EXPECT_TRUE(listing(own_entry + R"(,"ownership":null})"));
  // A verdict outranks the list in both directions: false wins over a listed key, and true wins
  // over an empty list.
  EXPECT_FALSE(listing(own_entry + R"(,"ownership":{"owned":false}})"));
  EXPECT_TRUE(listing(R"({"accounts":[],"ownership":{"owned":true}})"));
  // One added padding sign is enough for no match, since keys are compared as text and not by
  // their decoded bytes.
  EXPECT_FALSE(listing(R"({"accounts":[{"identity_key_curve25519":")" + key + R"(="}]})"));
  EXPECT_FALSE(listing("{}"));

  // An unreadable pickle is not ours, and no request goes out.
  const auto before = world_.server.requests().size();
  auto unreadable = api::e2e_zustand_gehoert_mir(client(), "kaputt", mine.key, 1);
  // The call succeeds with false here, whereas e2e_ensure_published reports the same damaged
  // pickle as a Decoding error.
  ASSERT_TRUE(unreadable) << outcome(unreadable);
  EXPECT_FALSE(*unreadable);
  EXPECT_EQ(world_.server.requests().size(), before);
}

TEST_F(E2eEndpointsTest, TheRelayKeepsAMessageUntilItsRecipientAcknowledgesIt) {
  const e2e_test::Device anna(1, 3), ben(1, 4);
  const auto anna_id = publish(anna, support::kAnnaToken);
  const auto ben_id = publish(ben, support::kBenToken);
  // Taken after both devices are published, so the events counted below come from the send alone.
  const auto seq = world_.server.live_events().current_seq();

  auto sent = api::e2e_send(client(), ben_id, 0, "AAEC");
  ASSERT_TRUE(sent) << outcome(sent);
  const auto events = world_.server.live_events().since(seq);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, "messenger-e2e-message");
  EXPECT_EQ(events[0].data["message_id"], *sent);

  const auto bens = client(support::kBenToken);
  // Fetching twice shows that reading does not remove a message; it stays until it is
  // acknowledged.
  for (int fetch = 0; fetch < 2; ++fetch) {
    auto inbox = api::e2e_messages(bens);
    ASSERT_TRUE(inbox) << outcome(inbox);
    ASSERT_EQ(inbox->size(), 1u);
    EXPECT_EQ(inbox->front().id, *sent);
    // The send names just the recipient, type and ciphertext. The sender's account, user and
    // identity key are filled in by the server from Anna's session.
    EXPECT_EQ(inbox->front().sender_account_id, anna_id);
    EXPECT_EQ(inbox->front().sender_user_id, world_.anna.id);
    EXPECT_EQ(inbox->front().sender_identity_curve25519, anna.identity.curve25519);
    EXPECT_EQ(inbox->front().ciphertext, "AAEC");
  }
  // Anna cannot acknowledge Ben's message for him.
  auto foreign_ack = api::e2e_ack(client(), {*sent});
  ASSERT_TRUE(foreign_ack) << outcome(foreign_ack);
  // Acknowledging a message addressed to someone else is no error; it simply counts as 0, and the
  // message stays for Ben.
  EXPECT_EQ(*foreign_ack, 0);
  // The unknown id 999 is passed over without failing the call, so the count is 1 for two ids.
  auto ack = api::e2e_ack(bens, {*sent, 999});
  ASSERT_TRUE(ack) << outcome(ack);
  EXPECT_EQ(*ack, 1);
  auto empty = api::e2e_messages(bens);
  ASSERT_TRUE(empty) << outcome(empty);
  EXPECT_TRUE(empty->empty());

  // No account has this id, so the send fails with NotFound and returns no message id.
  auto nowhere = api::e2e_send(client(), 999, 1, "AAEC");
  ASSERT_FALSE(nowhere);
  EXPECT_TRUE(std::holds_alternative<NotFound>(nowhere.error())) << describe(nowhere.error());
}

}  // namespace
}  // namespace e2e_endpoints_test
