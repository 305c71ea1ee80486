// The federation endpoints over loopback against the stand-in server: what
// each method sends, how errors pass through, and identities, the directory,
// invites, contacts and reports as the server keeps them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "api/federation.hpp"
#include "api/federation_contacts.hpp"
#include "api/federation_invites.hpp"
#include "endpoint_test_support.hpp"
#include "server/federation_store.hpp"
#include "server/message_store.hpp"

namespace federation_endpoints_test {
namespace {

using namespace tavrin_core::net::api_client;
using namespace tavrin_test::endpoints;
using tavrin_test::FederationData;
using tavrin_test::StateData;
namespace support = tavrin_test::support;

// Data every record of these endpoints can be read from.
constexpr const char* kUniversalAnswer = R"({"success":true,"data":{"invite":{},"result":{}}})";

// Adds identities to the seeded messaging world of the base class. SetUp seeds that world anew for
// each test, so a test starts with no federation identity and registers the ones it needs.
class FederationEndpointsTest : public EndpointTest {
 protected:
  // Registers an identity for the session `token`; returns its id.
  std::int64_t register_identity(const char* token, const char* key, const char* name) {
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. On failure the
    // test is marked as failed and runs on with id 0.
    auto registered = api::fed_identity_register(client(token), key, name);
    EXPECT_TRUE(registered) << outcome(registered);
    return registered && registered->identity ? registered->identity->id : 0;
  }
};

// ---- keys sent, in their order ----

class FederationEndpointKeys : public FederationEndpointsTest,
                               public testing::WithParamInterface<SentCase> {};

// Only the request is checked. The calls throw their result away, and the answer merely has to be
// valid JSON with an accepting envelope.
TEST_P(FederationEndpointKeys, SendsTheKeysInOrder) { expect_sent(GetParam(), kUniversalAnswer); }

// Bodies are compared byte for byte, with the keys in alphabetical order whatever the order of the
// arguments: fed_identity_register takes the key first, yet display_name comes first in the body.
// An absent optional leaves its key out, while an empty string is sent as "". Spaces, negative
// numbers and zero go out unchanged, and the lookup key is percent-encoded in the query, so
// "a+b/c=" becomes "a%2Bb%2Fc%3D". The case names become part of the test names, so they have to
// be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, FederationEndpointKeys,
    testing::Values(
        SentCase{"Status", "fed_status", [](const ApiClient& c) { (void)api::fed_status(c); },
                 "GET", "", ""},
        SentCase{"Register", "fed_identity_register",
                 [](const ApiClient& c) { (void)api::fed_identity_register(c, " pk ", ""); },
                 "POST", "", R"({"display_name":"","public_key":" pk "})"},
        SentCase{"RotateBare", "fed_identity_rotate",
                 [](const ApiClient& c) {
                   (void)api::fed_identity_rotate(c, "nk", "sig", -5, std::nullopt, std::nullopt);
                 },
                 "POST", "",
                 R"({"new_public_key":"nk","rotation_signature":"sig","timestamp":-5})"},
        SentCase{
            "RotateWithOptionals", "fed_identity_rotate",
            [](const ApiClient& c) {
              (void)api::fed_identity_rotate(c, "nk", "sig", 1700000000, "", "Neu");
            },
            "POST", "",
            R"({"new_display_name":"Neu","new_public_key":"nk","new_signing_pubkey":"","rotation_signature":"sig","timestamp":1700000000})"},
        SentCase{"Me", "fed_identity_me", [](const ApiClient& c) { (void)api::fed_identity_me(c); },
                 "GET", "", ""},
        SentCase{"LookupEncodesTheKey", "fed_directory_lookup",
                 [](const ApiClient& c) { (void)api::fed_directory_lookup(c, "a+b/c="); }, "GET",
                 "&public_key=a%2Bb%2Fc%3D", ""},
        SentCase{"InviteWithoutExpiry", "fed_invite_create",
                 [](const ApiClient& c) { (void)api::fed_invite_create(c, 0, std::nullopt); },
                 "POST", "", R"({"max_uses":0})"},
        SentCase{"InviteWithExpiry", "fed_invite_create",
                 [](const ApiClient& c) { (void)api::fed_invite_create(c, 3, -60); }, "POST", "",
                 R"({"expires_seconds":-60,"max_uses":3})"},
        SentCase{"InviteList", "fed_invite_list",
                 [](const ApiClient& c) { (void)api::fed_invite_list(c); }, "GET", "", ""},
        SentCase{"InviteBurn", "fed_invite_burn",
                 [](const ApiClient& c) { (void)api::fed_invite_burn(c, 8); }, "POST", "",
                 R"({"invite_id":8})"},
        SentCase{"InviteAcceptUntrimmed", "fed_invite_accept",
                 [](const ApiClient& c) { (void)api::fed_invite_accept(c, " x://y/invite/1 "); },
                 "POST", "", R"({"invite_uri":" x://y/invite/1 "})"},
        SentCase{"Contacts", "fed_contacts", [](const ApiClient& c) { (void)api::fed_contacts(c); },
                 "GET", "", ""},
        SentCase{"Block", "fed_contact_block",
                 [](const ApiClient& c) { (void)api::fed_contact_block(c, 4); }, "POST", "",
                 R"({"peer_identity_id":4})"},
        SentCase{"Unblock", "fed_contact_unblock",
                 [](const ApiClient& c) { (void)api::fed_contact_unblock(c, -4); }, "POST", "",
                 R"({"peer_identity_id":-4})"},
        SentCase{"ReportEmptyDescription", "fed_report_message",
                 [](const ApiClient& c) { (void)api::fed_report_message(c, 5, "spam", ""); },
                 "POST", "", R"({"description":"","message_id":5,"reason":"spam"})"}),
    CaseName{});

// ---- error pass-through ----

std::vector<NamedCall> all_methods() {
  // One call for each of the 13 actions. The arguments hardly matter, as the answer is scripted,
  // but the action has to be the one the call really requests, or the scripted failure would wait
  // for another request. A new endpoint needs an entry here to be covered by the error tests.
  return {
      {"fed_status", as_any_call([](const ApiClient& c) { return api::fed_status(c); })},
      {"fed_identity_register",
       as_any_call([](const ApiClient& c) { return api::fed_identity_register(c, "k", "n"); })},
      {"fed_identity_rotate", as_any_call([](const ApiClient& c) {
         return api::fed_identity_rotate(c, "k", "s", 1, std::nullopt, std::nullopt);
       })},
      {"fed_identity_me", as_any_call([](const ApiClient& c) { return api::fed_identity_me(c); })},
      {"fed_directory_lookup",
       as_any_call([](const ApiClient& c) { return api::fed_directory_lookup(c, "k"); })},
      {"fed_invite_create",
       as_any_call([](const ApiClient& c) { return api::fed_invite_create(c, 1, std::nullopt); })},
      {"fed_invite_list", as_any_call([](const ApiClient& c) { return api::fed_invite_list(c); })},
      {"fed_invite_burn",
       as_any_call([](const ApiClient& c) { return api::fed_invite_burn(c, 1); })},
      {"fed_invite_accept",
       as_any_call([](const ApiClient& c) { return api::fed_invite_accept(c, "u"); })},
      {"fed_contacts", as_any_call([](const ApiClient& c) { return api::fed_contacts(c); })},
      {"fed_contact_block",
       as_any_call([](const ApiClient& c) { return api::fed_contact_block(c, 1); })},
      {"fed_contact_unblock",
       as_any_call([](const ApiClient& c) { return api::fed_contact_unblock(c, 1); })},
      {"fed_report_message",
       as_any_call([](const ApiClient& c) { return api::fed_report_message(c, 1, "r", "d"); })},
  };
}

// Takes one failure as its parameter, whereas the methods are looped over inside the test. A
// failing case is thus named after the error, and the message names the method.
class FederationEndpointErrors : public FederationEndpointsTest,
                                 public testing::WithParamInterface<ErrorCase> {};

TEST_P(FederationEndpointErrors, PassThroughUnchanged) {
  // Runs all methods against the one failure. A method that succeeds ends the loop at once; one
  // that returns a different error is reported and the rest still run.
  expect_passed_through(all_methods(), GetParam());
}

// Eight cases: six HTTP statuses, an envelope that refuses with an unknown text, and a body that
// is not JSON. For the last one only the kind of error is compared, not its wording.
INSTANTIATE_TEST_SUITE_P(Cases, FederationEndpointErrors, testing::ValuesIn(common_error_cases()),
                         CaseName{});

// The exact texts are checked because they show at which point decoding stopped. Each answer is
// scripted for a single request, so it cannot leak into the next step.
TEST_F(FederationEndpointsTest, UndecodableAnswersFailWithTheDecodersText) {
  // The key is present but null, which is a different failure from a missing key: the record
  // itself is required to be an object.
  expect_decoding_error(
      "fed_invite_create", R"({"success":true,"data":{"invite":null}})",
      [&] { return error_of(api::fed_invite_create(client(), 1, std::nullopt)); },
      "invalid type: null, expected struct FederationInvite");
  // Here the key is missing altogether, so the text names the field and not a type.
  expect_decoding_error(
      "fed_invite_accept", R"({"success":true,"data":{}})",
      [&] { return error_of(api::fed_invite_accept(client(), "u")); }, "missing field `result`");
  expect_decoding_error(
      "fed_contacts", R"({"success":true,"data":{"contacts":[{"peer_display_name":1}]}})",
      [&] { return error_of(api::fed_contacts(client())); },
      "invalid type: integer `1`, expected a string");
  // "identity_id" is read as another name for "id". With both in one object the field is set
  // twice, which is refused even though each name alone would do.
  expect_decoding_error(
      "fed_identity_me", R"({"success":true,"data":{"identity":{"id":1,"identity_id":2}}})",
      [&] { return error_of(api::fed_identity_me(client())); }, "duplicate field `id`");
  // An accepting envelope without "data" is decoded as if the data were null, hence the text about
  // null and not about a missing field.
  expect_decoding_error(
      "fed_status", R"({"success":true})", [&] { return error_of(api::fed_status(client())); },
      "invalid type: null, expected struct FederationStatus");
}

TEST_F(FederationEndpointsTest, AReportIgnoresWhateverDataComes) {
  // No data, null data and an array that fits no record: the report has to succeed with all three,
  // since only the envelope decides.
  for (const char* body : {R"({"success":true})", R"({"success":true,"data":null})",
                           R"({"success":true,"data":[1,"x"]})"}) {
    script("fed_report_message", {.body = body, .times = 1});
    const auto reported = api::fed_report_message(client(), 1, "spam", "");
    EXPECT_TRUE(reported) << body << ": " << outcome(reported);
  }
}

// ---- the server's federation state ----

TEST_F(FederationEndpointsTest, StatusIdentityAndDirectory) {
  auto status = api::fed_status(client());
  ASSERT_TRUE(status) << outcome(status);
  EXPECT_TRUE(status->federation_enabled);
  EXPECT_TRUE(status->is_directory);
  EXPECT_EQ(status->server_host, "127.0.0.1");
  ASSERT_TRUE(status->fingerprint_words.has_value());
  EXPECT_EQ(status->fingerprint_words->size(), 4u);

  // Asked before anything is registered: having no identity is a successful answer with an empty
  // field, not a NotFound error.
  auto none = api::fed_identity_me(client());
  ASSERT_TRUE(none) << outcome(none);
  EXPECT_EQ(none->identity, std::nullopt);
  EXPECT_EQ(none->has_identity, false);

  auto registered = api::fed_identity_register(client(), "BAnnaKey", "Anna B.");
  ASSERT_TRUE(registered) << outcome(registered);
  ASSERT_TRUE(registered->identity.has_value());
  const auto& identity = *registered->identity;
  EXPECT_EQ(identity.public_key, "BAnnaKey");
  EXPECT_EQ(identity.display_name, "Anna B.");
  EXPECT_EQ(identity.home_server_id, std::nullopt);

  auto me = api::fed_identity_me(client());
  ASSERT_TRUE(me) << outcome(me);
  // Compares the whole record, so what the registration returned and what is read back later have
  // to agree in every compared field.
  EXPECT_EQ(me->identity, registered->identity);

  // A different key does not help: the user already has an identity, and a new key has to come
  // through rotation.
  auto twice = api::fed_identity_register(client(), "BOtherKey", "Anna");
  ASSERT_FALSE(twice);
  EXPECT_TRUE(std::holds_alternative<Server>(twice.error())) << describe(twice.error());

  // Found by key (the server names the id "identity_id" here); an unknown key is no error.
  auto found = api::fed_directory_lookup(client(support::kBenToken), "BAnnaKey");
  ASSERT_TRUE(found) << outcome(found);
  EXPECT_TRUE(found->found);
  ASSERT_TRUE(found->result.has_value());
  // The lookup is made by Ben and still yields Anna's id, so the directory is not limited to the
  // caller's own identity.
  EXPECT_EQ(found->result->id, identity.id);
  auto unknown = api::fed_directory_lookup(client(), "BNobody");
  ASSERT_TRUE(unknown) << outcome(unknown);
  EXPECT_FALSE(unknown->found);
  EXPECT_EQ(unknown->result, std::nullopt);
}

TEST_F(FederationEndpointsTest, RotationReplacesTheKeyAndRefusesReplays) {
  // The id is kept to show that rotation changes the existing identity and does not create a
  // second one.
  const auto id = register_identity(support::kAnnaToken, "BOldKey", "Anna");
  // Passes a new signing key but no new name. The checks below expect the first to be stored and
  // the old name "Anna" to remain.
  auto rotated = api::fed_identity_rotate(client(), "BNewKey", "c2lnbmF0dXI=", 1700000000,
                                          "BSigning", std::nullopt);
  ASSERT_TRUE(rotated) << outcome(rotated);
  ASSERT_TRUE(rotated->identity.has_value());
  EXPECT_EQ(rotated->identity->id, id);
  EXPECT_EQ(rotated->identity->public_key, "BNewKey");
  EXPECT_EQ(rotated->identity->signing_public_key, "BSigning");
  EXPECT_EQ(rotated->identity->display_name, "Anna");

  // Repeats the signature and the timestamp of the accepted rotation with yet another key. Only
  // the refusal is checked, not its kind or text.
  auto replay = api::fed_identity_rotate(client(), "BThirdKey", "c2lnbmF0dXI=", 1700000000,
                                         std::nullopt, std::nullopt);
  ASSERT_FALSE(replay);
  // After the rotation the old key leads nowhere, so a peer that still holds it gets "not found"
  // and not the renewed identity.
  auto old = api::fed_directory_lookup(client(), "BOldKey");
  ASSERT_TRUE(old) << outcome(old);
  EXPECT_FALSE(old->found);
}

TEST_F(FederationEndpointsTest, InvitesConnectTwoUsersUntilTheyAreUsedUpOrBurnt) {
  // All three users need an identity before they can take part. The ids of Anna and Ben are kept
  // for comparison with the contact lists; Clara never becomes a contact.
  const auto anna_identity = register_identity(support::kAnnaToken, "BAnnaKey", "Anna");
  const auto ben_identity = register_identity(support::kBenToken, "BBenKey", "Ben");
  register_identity(support::kClaraToken, "BClaraKey", "Clara");

  // One use and no expiry, so that the second stranger to try it is turned away because of the
  // count and nothing else.
  auto created = api::fed_invite_create(client(), 1, std::nullopt);
  ASSERT_TRUE(created) << outcome(created);
  const auto invite = created->invite;
  ASSERT_TRUE(invite.invite_uri.has_value());
  EXPECT_EQ(invite.max_uses, 1);
  EXPECT_EQ(invite.used_count, 0);
  EXPECT_FALSE(invite.is_burnt || invite.is_expired);

  // A refused invite is still a successful request: the refusal is in `ok` and `code` of the
  // result. The check in here therefore also holds for the refusals below, and an empty record is
  // returned only when the request itself fails.
  const auto accept = [&](const char* token, const std::string& uri) {
    auto answer = api::fed_invite_accept(client(token), uri);
    EXPECT_TRUE(answer) << outcome(answer);
    return answer ? answer->result : api::responses::FederationAcceptResult{};
  };
  // The order counts. Anna's own attempt must not use up the single use, or Ben's would fail;
  // Clara comes last and finds it spent.
  EXPECT_EQ(accept(support::kAnnaToken, *invite.invite_uri).ok, false);  // her own
  EXPECT_EQ(accept(support::kBenToken, *invite.invite_uri).ok, true);
  const auto used_up = accept(support::kClaraToken, *invite.invite_uri);
  EXPECT_EQ(used_up.ok, false);
  EXPECT_EQ(used_up.code, "exhausted");

  // One accepted invite makes a contact on both sides, each seeing the other's identity. Exactly
  // one entry also shows that the refused attempts by Anna and Clara left nothing behind.
  auto anna_contacts = api::fed_contacts(client());
  ASSERT_TRUE(anna_contacts) << outcome(anna_contacts);
  ASSERT_EQ(anna_contacts->contacts.size(), 1u);
  EXPECT_EQ(anna_contacts->contacts[0].peer_identity_id, ben_identity);
  EXPECT_EQ(anna_contacts->contacts[0].peer_display_name, "Ben");
  EXPECT_EQ(anna_contacts->contacts[0].peer_home_server_id, std::nullopt);
  auto ben_contacts = api::fed_contacts(client(support::kBenToken));
  ASSERT_TRUE(ben_contacts) << outcome(ben_contacts);
  ASSERT_EQ(ben_contacts->contacts.size(), 1u);
  EXPECT_EQ(ben_contacts->contacts[0].peer_identity_id, anna_identity);

  // A burnt invite takes nobody in; an invite past its lifetime neither.
  auto second = api::fed_invite_create(client(), 5, std::nullopt);
  ASSERT_TRUE(second) << outcome(second);
  // Burnt by its owner with all five uses left, so the code "burnt" below cannot be confused with
  // "exhausted".
  auto burnt = api::fed_invite_burn(client(), second->invite.id);
  ASSERT_TRUE(burnt) << outcome(burnt);
  EXPECT_EQ(burnt->ok, true);
  EXPECT_EQ(accept(support::kClaraToken, *second->invite.invite_uri).code, "burnt");
  // A lifetime of 0 seconds is over at once: the invite is already marked as expired in the answer
  // that creates it, so the test need not wait.
  auto expired = api::fed_invite_create(client(), 5, 0);
  ASSERT_TRUE(expired) << outcome(expired);
  EXPECT_TRUE(expired->invite.is_expired);
  EXPECT_EQ(accept(support::kClaraToken, *expired->invite.invite_uri).code, "expired");

  auto list = api::fed_invite_list(client());
  ASSERT_TRUE(list) << outcome(list);
  // Used-up, burnt and expired invites stay in the list, in the order of creation: index 0 is the
  // one Ben used, 1 the burnt one, 2 the expired one.
  ASSERT_EQ(list->invites.size(), 3u);
  EXPECT_EQ(list->count, 3);
  EXPECT_EQ(list->invites[0].used_count, 1);
  EXPECT_TRUE(list->invites[1].is_burnt);  // read from "invite_id"/"invite_token" too
  EXPECT_EQ(list->invites[1].id, second->invite.id);
  EXPECT_EQ(list->invites[1].token, second->invite.token);

  // Another user's invite cannot be burnt; a malformed URI is refused outright.
  EXPECT_FALSE(api::fed_invite_burn(client(support::kBenToken), invite.id));
  // Text that is no invite at all fails the request with a Server error, unlike a known invite
  // that can no longer be used, which comes back as a result with a code.
  auto malformed = api::fed_invite_accept(client(support::kClaraToken), "https://example.org/");
  ASSERT_FALSE(malformed);
  EXPECT_TRUE(std::holds_alternative<Server>(malformed.error())) << describe(malformed.error());
}

TEST_F(FederationEndpointsTest, BlockingAndReportingAContact) {
  register_identity(support::kAnnaToken, "BAnnaKey", "Anna");
  const auto ben_identity = register_identity(support::kBenToken, "BBenKey", "Ben");
  auto created = api::fed_invite_create(client(), 1, std::nullopt);
  ASSERT_TRUE(created) << outcome(created);
  // Succeeds even if the invite were turned down, since `ok` is not looked at here. That the
  // contact exists is established by the size check in blocked_at.
  ASSERT_TRUE(api::fed_invite_accept(client(support::kBenToken), *created->invite.invite_uri));

  // Fetches the list anew on each call, so it shows what the server has stored. An empty list also
  // gives no time, which is why the size is checked separately: otherwise a vanished contact would
  // look like an unblocked one.
  const auto blocked_at = [&] {
    auto list = api::fed_contacts(client());
    EXPECT_TRUE(list && list->contacts.size() == 1u) << outcome(list);
    return list && !list->contacts.empty() ? list->contacts[0].blocked_at : std::nullopt;
  };
  auto blocked = api::fed_contact_block(client(), ben_identity);
  ASSERT_TRUE(blocked) << outcome(blocked);
  EXPECT_EQ(blocked->ok, true);
  // Blocking keeps the contact in the list and only sets its time; unblocking clears it again.
  EXPECT_TRUE(blocked_at().has_value());
  auto unblocked = api::fed_contact_unblock(client(), ben_identity);
  ASSERT_TRUE(unblocked) << outcome(unblocked);
  EXPECT_EQ(unblocked->ok, true);
  EXPECT_FALSE(blocked_at().has_value());
  // No contact has the id 999. The request succeeds and says so with `ok` false, so a caller has
  // to look at the field and not just at the absence of an error.
  auto stranger = api::fed_contact_block(client(), 999);
  ASSERT_TRUE(stranger) << outcome(stranger);
  EXPECT_EQ(stranger->ok, false);

  // Ben writes and Anna reports, so the reporter and the sender differ and the check on
  // reporter_id below can tell them apart.
  auto message = api::send_message(client(support::kBenToken), world_.direct_anna_ben, "Werbung!",
                                   std::nullopt, {});
  ASSERT_TRUE(message) << outcome(message);
  ASSERT_TRUE(api::fed_report_message(client(), message->id, "spam", ""));
  // The lambda returns by value, so the checks work on a copy of the reports and not on the
  // server's own state.
  const auto reports =
      with_state([](StateData& data) { return data.area<FederationData>().reports; });
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].message_id, message->id);
  // The request carries only description, message id and reason. The reporter has to come from the
  // session that sent it, here Anna's.
  EXPECT_EQ(reports[0].reporter_id, world_.anna.id);
  EXPECT_EQ(reports[0].reason, "spam");
  // An unknown message makes the report fail, in contrast to blocking an unknown contact above,
  // which succeeds with `ok` false.
  EXPECT_FALSE(api::fed_report_message(client(), 999999, "spam", "x"));
}

}  // namespace
}  // namespace federation_endpoints_test
