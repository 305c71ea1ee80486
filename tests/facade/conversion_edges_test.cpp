// The facade's conversions at their edges, through the proxies and the library
// against the stand-in server: each row answers one action with a scripted
// body and reads one converted value.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "core/message_test_support.hpp"
#include "xbind/app_proxies.hpp"

namespace conversion_edges_test {
namespace {

namespace b = tavrin_app::binding;
using tavrin_test::support::kAnnaToken;
using tavrin_test::support::MessagingWorld;

struct EdgeCase {
  const char* name;
  const char* action;
  const char* data;  // the envelope's data, JSON text
  std::function<std::int64_t(const b::FfiClient&)> read;
  std::int64_t expected;
};

class ConversionEdges : public testing::TestWithParam<EdgeCase> {};

TEST_P(ConversionEdges, ConvertsTheValue) {
  const EdgeCase& c = GetParam();
  MessagingWorld world;
  world.seed();
  world.server.script_action("messenger-external", c.action,
                             {.body = std::string(R"({"success":true,"data":)") + c.data + "}"});
  const auto client = b::FfiClient::withToken(world.server.base_url(), kAnnaToken);
  EXPECT_EQ(c.read(client), c.expected);
}

std::int64_t invite_active(const b::FfiClient& client) {
  return client.fedInviteList().at(0).isActive;
}
std::int64_t contact_blocked(const b::FfiClient& client) {
  return client.fedContacts().at(0).isBlocked;
}
std::int64_t contact_local(const b::FfiClient& client) {
  return client.fedContacts().at(0).isLocal;
}
std::int64_t identity_local(const b::FfiClient& client) {
  return client.fedIdentityMe().value().isLocal;
}
std::int64_t burn_ok(const b::FfiClient& client) { return client.fedInviteBurn(1); }
std::int64_t block_ok(const b::FfiClient& client) { return client.fedContactBlock(1); }
std::int64_t inbox_type(const b::FfiClient& client) {
  return client.e2eMessages().at(0).messageType;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConversionEdges,
    testing::Values(
        // An invite is active only while neither burnt nor expired.
        EdgeCase{"InviteNeitherFlag", "fed_invite_list", R"({"invites":[{"id":1}]})", invite_active,
                 1},
        EdgeCase{"InviteExpired", "fed_invite_list", R"({"invites":[{"id":1,"is_expired":true}]})",
                 invite_active, 0},
        EdgeCase{"InviteExpiredAsText", "fed_invite_list",
                 R"({"invites":[{"id":1,"is_expired":"1"}]})", invite_active, 0},
        EdgeCase{"InviteBurntNotExpired", "fed_invite_list",
                 R"({"invites":[{"id":1,"is_burnt":true,"is_expired":false}]})", invite_active, 0},
        // Blocked exactly when a "blocked_at" text is there, an empty one too.
        EdgeCase{"ContactBlockedAtEmpty", "fed_contacts",
                 R"({"contacts":[{"contact_id":1,"blocked_at":""}]})", contact_blocked, 1},
        EdgeCase{"ContactBlockedAtNull", "fed_contacts",
                 R"({"contacts":[{"contact_id":1,"blocked_at":null}]})", contact_blocked, 0},
        EdgeCase{"ContactBlockedAtAbsent", "fed_contacts", R"({"contacts":[{"contact_id":1}]})",
                 contact_blocked, 0},
        // Local exactly when no home server id is there; 0 is an id.
        EdgeCase{"ContactHomeServerZero", "fed_contacts",
                 R"({"contacts":[{"contact_id":1,"peer_home_server_id":0}]})", contact_local, 0},
        EdgeCase{"ContactHomeServerNull", "fed_contacts",
                 R"({"contacts":[{"contact_id":1,"peer_home_server_id":null}]})", contact_local, 1},
        EdgeCase{"IdentityHomeServerSeven", "fed_identity_me",
                 R"({"identity":{"id":3,"home_server_id":7}})", identity_local, 0},
        EdgeCase{"IdentityHomeServerZero", "fed_identity_me",
                 R"({"identity":{"id":3,"home_server_id":0}})", identity_local, 0},
        EdgeCase{"IdentityHomeServerAbsent", "fed_identity_me", R"({"identity":{"id":3}})",
                 identity_local, 1},
        // "ok" left out or null is no success.
        EdgeCase{"BurnOkTrue", "fed_invite_burn", R"({"ok":true})", burn_ok, 1},
        EdgeCase{"BurnOkAbsent", "fed_invite_burn", "{}", burn_ok, 0},
        EdgeCase{"BurnOkNull", "fed_invite_burn", R"({"ok":null})", burn_ok, 0},
        EdgeCase{"BlockOkAbsent", "fed_contact_block", "{}", block_ok, 0},
        EdgeCase{"BlockOkNull", "fed_contact_block", R"({"ok":null})", block_ok, 0},
        // An inbox message type beyond a byte is never narrowed into another type.
        EdgeCase{"InboxTypeNormal", "e2e_messages", R"({"messages":[{"message_type":1}]})",
                 inbox_type, 1},
        EdgeCase{"InboxType255", "e2e_messages", R"({"messages":[{"message_type":255}]})",
                 inbox_type, 255},
        EdgeCase{"InboxType256", "e2e_messages", R"({"messages":[{"message_type":256}]})",
                 inbox_type, 255},
        EdgeCase{"InboxType257", "e2e_messages", R"({"messages":[{"message_type":257}]})",
                 inbox_type, 255},
        EdgeCase{"InboxTypeNegative", "e2e_messages", R"({"messages":[{"message_type":-1}]})",
                 inbox_type, 255}),
    [](const testing::TestParamInfo<EdgeCase>& case_info) { return case_info.param.name; });

}  // namespace
}  // namespace conversion_edges_test
