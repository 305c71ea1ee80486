// The conversation, group and channel endpoints over loopback against the
// stand-in server: what each method sends, what it returns, how the server's
// state changes and how errors pass through.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "endpoint_test_support.hpp"
#include "message_test_support.hpp"
#include "net/api_client.hpp"
#include "server/conversation_store.hpp"
#include "server/stand_in_server.hpp"

namespace conversation_endpoints_test {
namespace {

using namespace tavrin_core::net::api_client;
using namespace tavrin_test::endpoints;
using tavrin_core::api::responses::ConversationsResponse;
using tavrin_core::models::Conversation;
using tavrin_core::models::ConversationType;
using tavrin_test::Override;

// One body holds the fields of several endpoints side by side, so a single script can answer a
// create call, a channel call or an avatar upload. The key table throws its results away; the
// avatar test reads "a.png" back from it.
constexpr const char* kUniversalAnswer =
    R"({"success":true,"data":{"conversation":{},"channel":{},"avatar_url":"a.png"}})";

// Adds nothing to its base but a suite name, and serves as the common base of the parameterised
// fixtures below.
class ConversationEndpointsTest : public tavrin_test::endpoints::EndpointTest {};

// ---- keys sent, in their order ----

class ConversationEndpointKeys : public ConversationEndpointsTest,
                                 public testing::WithParamInterface<SentCase> {};

// Each row runs one method against the scripted answer and checks the request that went out, not
// the value that came back.
TEST_P(ConversationEndpointKeys, SendsTheKeysInOrder) { expect_sent(GetParam(), kUniversalAnswer); }

// A row ends with the HTTP method, the extra query text and the body. Body keys stand in
// alphabetical order, whatever the order of the arguments. An absent optional leaves its key out,
// while an empty name or an empty member list is sent as such, so the server can tell "unchanged"
// from "cleared". The member list keeps the caller's order, as [3,2] shows, and the Unknown type
// goes out as "group".
INSTANTIATE_TEST_SUITE_P(
    Cases, ConversationEndpointKeys,
    testing::Values(
        SentCase{
            "ConversationList", "conversations",
            [](const ApiClient& c) { (void)c.get<ConversationsResponse>("conversations", {}); },
            "GET", "", ""},
        SentCase{"ArchivedList", "archived_conversations",
                 [](const ApiClient& c) {
                   (void)c.get<ConversationsResponse>("archived_conversations", {});
                 },
                 "GET", "", ""},
        SentCase{"Conversation", "conversation",
                 [](const ApiClient& c) { (void)api::conversation(c, 42); }, "GET", "&id=42", ""},
        SentCase{"CreateDirect", "conversation_create",
                 [](const ApiClient& c) {
                   (void)api::create_conversation(c, ConversationType::Direct, 2, std::nullopt,
                                                  std::nullopt);
                 },
                 "POST", "", R"({"type":"direct","user_id":2})"},
        SentCase{"CreateGroup", "conversation_create",
                 [](const ApiClient& c) {
                   (void)api::create_conversation(c, ConversationType::Group, std::nullopt, "Team",
                                                  std::vector<std::int64_t>{3, 2});
                 },
                 "POST", "", R"({"name":"Team","type":"group","user_ids":[3,2]})"},
        SentCase{"CreateGroupEmptyNameAndMembers", "conversation_create",
                 [](const ApiClient& c) {
                   (void)api::create_conversation(c, ConversationType::Group, std::nullopt, "",
                                                  std::vector<std::int64_t>{});
                 },
                 "POST", "", R"({"name":"","type":"group","user_ids":[]})"},
        SentCase{"CreateUnknownGoesAsGroup", "conversation_create",
                 [](const ApiClient& c) {
                   (void)api::create_conversation(c, ConversationType::Unknown, std::nullopt,
                                                  std::nullopt, std::nullopt);
                 },
                 "POST", "", R"({"type":"group"})"},
        SentCase{"CreateChannelKind", "conversation_create",
                 [](const ApiClient& c) {
                   (void)api::create_conversation(c, ConversationType::Channel, std::nullopt,
                                                  std::nullopt, std::nullopt);
                 },
                 "POST", "", R"({"type":"channel"})"},
        SentCase{"Delete", "conversation_delete",
                 [](const ApiClient& c) { (void)api::conversation_delete(c, 4); }, "POST", "",
                 R"({"conversation_id":4})"},
        SentCase{"Leave", "conversation_leave",
                 [](const ApiClient& c) { (void)api::leave_conversation(c, 4); }, "POST", "",
                 R"({"conversation_id":4})"},
        SentCase{"ArchiveFalseIsABoolean", "conversation_archive",
                 [](const ApiClient& c) { (void)api::conversation_archive(c, 4, false); }, "POST",
                 "", R"({"archived":false,"conversation_id":4})"},
        SentCase{"Pin", "conversation_pin",
                 [](const ApiClient& c) { (void)api::conversation_pin(c, 4, true); }, "POST", "",
                 R"({"conversation_id":4,"pinned":true})"},
        SentCase{"MuteKeyIsMuted", "conversation_mute",
                 [](const ApiClient& c) { (void)api::conversation_mute(c, 4, false); }, "POST", "",
                 R"({"conversation_id":4,"muted":false})"},
        SentCase{"ManageParticipant", "participants",
                 [](const ApiClient& c) { (void)api::manage_participant(c, 4, 2, "remove"); },
                 "POST", "", R"({"conversation_id":4,"participant_action":"remove","user_id":2})"},
        SentCase{"UpdateRolePassesTextThrough", "role_update",
                 [](const ApiClient& c) { (void)api::update_role(c, 4, 2, "Chef"); }, "POST", "",
                 R"({"conversation_id":4,"role":"Chef","user_id":2})"},
        SentCase{"TransferAdmin", "group_admin_transfer",
                 [](const ApiClient& c) { (void)api::transfer_admin(c, 4, 2); }, "POST", "",
                 R"({"conversation_id":4,"user_id":2})"},
        SentCase{"DeleteGroup", "group_delete",
                 [](const ApiClient& c) { (void)api::delete_group(c, 4); }, "POST", "",
                 R"({"conversation_id":4})"},
        SentCase{"EnableChannels", "group_enable_channels",
                 [](const ApiClient& c) { (void)api::group_enable_channels(c, 4); }, "POST", "",
                 R"({"group_id":4})"},
        SentCase{"ChannelCreate", "channel_create",
                 [](const ApiClient& c) { (void)api::channel_create(c, 4, "Fotos", "text"); },
                 "POST", "", R"({"channel_type":"text","group_id":4,"name":"Fotos"})"},
        SentCase{
            "ChannelUpdateNothing", "channel_update",
            [](const ApiClient& c) { (void)api::channel_update(c, 9, std::nullopt, std::nullopt); },
            "POST", "", R"({"channel_id":9})"},
        SentCase{"ChannelUpdateEmptyName", "channel_update",
                 [](const ApiClient& c) { (void)api::channel_update(c, 9, "", std::nullopt); },
                 "POST", "", R"({"channel_id":9,"name":""})"},
        SentCase{"ChannelUpdateBoth", "channel_update",
                 [](const ApiClient& c) { (void)api::channel_update(c, 9, "n", "d"); }, "POST", "",
                 R"({"channel_id":9,"description":"d","name":"n"})"},
        SentCase{"ChannelDelete", "channel_delete",
                 [](const ApiClient& c) { (void)api::channel_delete(c, -1); }, "POST", "",
                 R"({"channel_id":-1})"}),
    CaseName{});

TEST_F(ConversationEndpointsTest, AvatarGoesAsMultipartWithTheIdAndOneFile) {
  script("conversation_avatar", {.body = kUniversalAnswer});
  // The bytes include a zero and a CR LF pair. CR LF is also the line end of multipart itself, so
  // a body handled as C text or split by lines would come out damaged here.
  const std::vector<std::uint8_t> picture{0xFF, 0xD8, 0x00, 0x0D, 0x0A, 0xFF};
  auto url = api::conversation_avatar(client(), 17, picture, "gruppe.jpg", "image/jpeg");
  // The result must hold a value before value() is read; the outcome text shows the error if it
  // does not.
  ASSERT_TRUE(url) << outcome(url);
  EXPECT_EQ(url.value(), "a.png");
  const auto sent = last_request("conversation_avatar");
  EXPECT_EQ(sent.method, "POST");
  // The query names the action and area alone. The conversation id travels as a form part in the
  // body, unlike the "&id=42" of the GET request.
  EXPECT_EQ(sent.raw_query, "mod=messenger-external/conversation_avatar&area=frontend");
  // The boundary is taken from the request's own header, since the body can be split only with the
  // text the client announced there.
  const auto boundary = tavrin_test::multipart_boundary(sent.header("Content-Type").value_or(""));
  ASSERT_TRUE(boundary);
  const auto parts = tavrin_test::parse_multipart(sent.body, *boundary);
  ASSERT_TRUE(parts);
  // Exactly two parts, and the checks below index them, so the id has to come before the file.
  ASSERT_EQ(parts->size(), 2u);
  EXPECT_EQ((*parts)[0].name, "conversation_id");
  EXPECT_EQ((*parts)[0].bytes, "17");
  EXPECT_EQ((*parts)[1].name, "file");
  EXPECT_EQ((*parts)[1].filename, "gruppe.jpg");
  EXPECT_EQ((*parts)[1].content_type, "image/jpeg");
  // The expected text is built from the iterator range, which keeps the zero byte; built from a
  // plain pointer it would end there.
  EXPECT_EQ((*parts)[1].bytes, std::string(picture.begin(), picture.end()));
  // A client made without a token argument acts as Anna. The tests against the server's state rely
  // on this when they call client() for her.
  EXPECT_EQ(sent.header("Authorization"),
            std::string("Bearer ") + tavrin_test::support::kAnnaToken);
}

// ---- results of a successful envelope whatever its data ----

struct AvatarAnswer {
  const char* name;
  const char* data;  // the envelope's data, as JSON text; empty: no data member
  // What the method must return. Empty text stands both for an empty URL and for data from which
  // no URL can be read.
  const char* url;
};

// WithParamInterface is mixed in because the base fixture is already a googletest Test;
// TestWithParam would bring in a second one.
class AvatarAnswers : public ConversationEndpointsTest,
                      public testing::WithParamInterface<AvatarAnswer> {};

TEST_P(AvatarAnswers, TakeTheUrlOrEmptyText) {
  const auto& c = GetParam();
  // An empty data text drops the member altogether: "" gives {"success":true}, while "null" gives
  // {"success":true,"data":null}. Both forms need their own row.
  const std::string data = *c.data ? std::string(R"(,"data":)") + c.data : "";
  script("conversation_avatar", {.body = R"({"success":true)" + data + "}"});
  const std::vector<std::uint8_t> picture{1, 2, 3};
  auto url = api::conversation_avatar(client(), world_.group, picture, "g.png", "image/png");
  ASSERT_TRUE(url) << outcome(url);
  EXPECT_EQ(url.value(), c.url);
}

// A missing key, a number, a null or data of the wrong kind all count as success with empty text.
// This is looser than the endpoints that return a conversation, where such data is a decoding
// error.
INSTANTIATE_TEST_SUITE_P(
    Cases, AvatarAnswers,
    testing::Values(AvatarAnswer{"Url", R"({"avatar_url":"g/1.png"})", "g/1.png"},
                    AvatarAnswer{"EmptyUrl", R"({"avatar_url":""})", ""},
                    AvatarAnswer{"NoKey", R"({"ok":true})", ""},
                    AvatarAnswer{"Number", R"({"avatar_url":5})", ""},
                    AvatarAnswer{"Null", R"({"avatar_url":null})", ""},
                    AvatarAnswer{"DataNull", "null", ""},
                    AvatarAnswer{"DataText", R"("g.png")", ""}, AvatarAnswer{"NoData", "", ""}),
    CaseName{});

TEST_F(ConversationEndpointsTest, MethodsWithoutResultIgnoreAnyData) {
  // Each entry pairs the action to script with the call that requests it; a mismatch would leave
  // the call without its scripted answer. std::function gives the different lambdas one type to be
  // stored under.
  const std::vector<std::pair<const char*, std::function<ApiResult<tavrin_core::Unit>()>>> methods{
      {"conversation_delete", [&] { return api::conversation_delete(client(), 1); }},
      {"conversation_leave", [&] { return api::leave_conversation(client(), 1); }},
      {"conversation_archive", [&] { return api::conversation_archive(client(), 1, true); }},
      {"participants", [&] { return api::manage_participant(client(), 1, 2, "add"); }},
      {"group_enable_channels", [&] { return api::group_enable_channels(client(), 1); }},
      {"channel_delete", [&] { return api::channel_delete(client(), 1); }}};
  // Success as the text "1" is accepted like true, and the data may be absent, null, a text or an
  // array, because these methods look at the envelope alone.
  for (const char* answer : {R"({"success":true})", R"({"success":true,"data":null})",
                             R"({"success":"1","data":"x"})", R"({"success":true,"data":[1]})"}) {
    for (const auto& [action, call] : methods) {
      // Every answer is scripted for a single use, so the same action gets the next body in the
      // next round.
      script(action, {.body = answer, .times = 1});
      const auto result = call();
      // EXPECT lets the loops go on after a failure, and the message names the pair of action and
      // answer that caused it.
      EXPECT_TRUE(result) << action << " with " << answer << ": " << outcome(result);
    }
  }
}

TEST_F(ConversationEndpointsTest, UndecodableDataIsDecodingWithTheDecodersText) {
  struct Case {
    const char* action;
    const char* data;
    // The methods return different result types. Reducing each to its optional error lets one
    // signature hold them all.
    std::function<std::optional<ApiError>()> call;
    const char* message;
  };
  // The texts are compared as they stand, so a reworded decoder message fails here. An empty array
  // for channel_update is read as a list of fields, hence the complaint about length 0 rather than
  // about a wrong type. In the last row the first conversation decodes and the second does not:
  // one bad element fails the whole list.
  const std::vector<Case> cases{
      {"conversation", "{}", [&] { return error_of(api::conversation(client(), 1)); },
       "missing field `conversation`"},
      {"conversation_create", R"({"conversation":{"type":null}})",
       [&] {
         return error_of(api::create_conversation(client(), ConversationType::Direct, 2,
                                                  std::nullopt, std::nullopt));
       },
       "invalid type: null, expected string or map"},
      {"channel_create", R"({"channel":null})",
       [&] { return error_of(api::channel_create(client(), 1, "x", "text")); },
       "invalid type: null, expected struct Conversation"},
      {"channel_update", "[]",
       [&] { return error_of(api::channel_update(client(), 1, std::nullopt, std::nullopt)); },
       "invalid length 0, expected struct ChannelResponse with 1 element"},
      {"conversations", R"({"conversations":[{"id":1},{"display_name":null}]})",
       [&] { return error_of(client().get<ConversationsResponse>("conversations", {})); },
       "invalid type: null, expected a string"},
  };
  for (const auto& c : cases) {
    // success_with wraps the data in a successful envelope, so the error has to come from decoding
    // and not from a refusal by the server.
    expect_decoding_error(c.action, success_with(c.data), c.call, c.message);
  }
}

// ---- error pass-through ----

std::vector<NamedCall> all_methods() {
  // The avatar call copies this vector into its lambda, because the returned list is used after
  // the function has ended and a reference would dangle.
  const std::vector<std::uint8_t> picture{1};
  // The argument values hardly matter, as the calls meet scripted errors. What matters is that the
  // name equals the action the call requests. An endpoint that is not listed here is not covered
  // by the error tests.
  return {
      {"conversations",
       [](const ApiClient& c) {
         return error_of(c.get<ConversationsResponse>("conversations", {}));
       }},
      {"conversation", [](const ApiClient& c) { return error_of(api::conversation(c, 1)); }},
      {"conversation_create",
       [](const ApiClient& c) {
         return error_of(
             api::create_conversation(c, ConversationType::Direct, 2, std::nullopt, std::nullopt));
       }},
      {"conversation_delete",
       [](const ApiClient& c) { return error_of(api::conversation_delete(c, 1)); }},
      {"conversation_leave",
       [](const ApiClient& c) { return error_of(api::leave_conversation(c, 1)); }},
      {"conversation_archive",
       [](const ApiClient& c) { return error_of(api::conversation_archive(c, 1, true)); }},
      {"conversation_pin",
       [](const ApiClient& c) { return error_of(api::conversation_pin(c, 1, true)); }},
      {"conversation_mute",
       [](const ApiClient& c) { return error_of(api::conversation_mute(c, 1, true)); }},
      {"conversation_avatar",
       [picture](const ApiClient& c) {
         return error_of(api::conversation_avatar(c, 1, picture, "a.png", "image/png"));
       }},
      {"participants",
       [](const ApiClient& c) { return error_of(api::manage_participant(c, 1, 2, "add")); }},
      {"role_update",
       [](const ApiClient& c) { return error_of(api::update_role(c, 1, 2, "member")); }},
      {"group_admin_transfer",
       [](const ApiClient& c) { return error_of(api::transfer_admin(c, 1, 2)); }},
      {"group_delete", [](const ApiClient& c) { return error_of(api::delete_group(c, 1)); }},
      {"group_enable_channels",
       [](const ApiClient& c) { return error_of(api::group_enable_channels(c, 1)); }},
      {"channel_create",
       [](const ApiClient& c) { return error_of(api::channel_create(c, 1, "n", "text")); }},
      {"channel_update",
       [](const ApiClient& c) { return error_of(api::channel_update(c, 1, "n", std::nullopt)); }},
      {"channel_delete", [](const ApiClient& c) { return error_of(api::channel_delete(c, 1)); }},
  };
}

// A suite of its own, so that the error cases do not mix with the parameters of the other tables.
class ConversationEndpointErrors : public ConversationEndpointsTest,
                                   public testing::WithParamInterface<ErrorCase> {};

// Runs every method of the list for one error case. A method that translated or swallowed an error
// on its own would stand out against the rest.
TEST_P(ConversationEndpointErrors, PassThroughUnchanged) {
  expect_passed_through(all_methods(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, ConversationEndpointErrors,
                         testing::ValuesIn(tavrin_test::endpoints::common_error_cases()),
                         CaseName{});

TEST_F(ConversationEndpointsTest, DroppedConnectionIsNetwork) {
  // The server closes the connection instead of answering, so there is no status and no envelope
  // to read. That has to surface as Network and not as a server or decoding error.
  script("conversation", {.drop_connection = true, .times = 1});
  const auto result = api::conversation(client(), world_.group);
  ASSERT_FALSE(result);
  EXPECT_TRUE(std::holds_alternative<Network>(result.error())) << describe(result.error());
}

// ---- against the server's state ----

TEST_F(ConversationEndpointsTest, ListsShowTheUsersConversations) {
  const auto listed = client().get<ConversationsResponse>("conversations", {});
  ASSERT_TRUE(listed) << outcome(listed);
  // An ASSERT, because the lines below index both entries and would read past the end of a shorter
  // list.
  ASSERT_EQ(listed->conversations.size(), 2u);
  const Conversation& direct = listed->conversations[0];
  EXPECT_EQ(direct.id, world_.direct_anna_ben);
  EXPECT_EQ(direct.type, ConversationType::Direct);
  EXPECT_EQ(direct.display_name, "Ben Keller");
  // The partner is seen from the caller's side: Anna asks, so it is Ben.
  EXPECT_EQ(direct.partner_id, world_.ben.id);
  const Conversation& group = listed->conversations[1];  // sent in the looser forms
  EXPECT_EQ(group.id, world_.group);
  EXPECT_EQ(group.type, ConversationType::Group);
  EXPECT_EQ(group.my_role, "admin");
  EXPECT_EQ(group.participants.size(), 3u);
  EXPECT_FALSE(group.muted);
  EXPECT_TRUE(listed->online_ids.has_value());
  // The same group read with Clara's token. my_role belongs to the one who asks, so it is "member"
  // here and "admin" for Anna, and the direct chat between Anna and Ben is not in her list.
  const auto clara =
      client(tavrin_test::support::kClaraToken).get<ConversationsResponse>("conversations", {});
  ASSERT_TRUE(clara) << outcome(clara);
  ASSERT_EQ(clara->conversations.size(), 1u);
  EXPECT_EQ(clara->conversations[0].my_role, "member");
}

TEST_F(ConversationEndpointsTest, CreatesDirectChatsOnceAndGroupsWithTheCreatorAsAdmin) {
  // The variable has the same name as the namespace. This works because a name before "::" is
  // looked up among namespaces and types only, so api::create_conversation still finds the
  // function and the argument is the client.
  const auto api = client();
  auto direct = api::create_conversation(api, ConversationType::Direct, world_.clara.id,
                                         std::nullopt, std::nullopt);
  ASSERT_TRUE(direct) << outcome(direct);
  EXPECT_EQ(direct->type, ConversationType::Direct);
  EXPECT_EQ(direct->partner_id, world_.clara.id);
  // A second request for the same partner gives back the existing chat, as the equal ids show, and
  // does not open another one.
  auto again = api::create_conversation(api, ConversationType::Direct, world_.clara.id,
                                        std::nullopt, std::nullopt);
  ASSERT_TRUE(again) << outcome(again);
  EXPECT_EQ(again->id, direct->id);

  // Unknown goes out as "group", so the server creates a real group and reports that type back.
  auto group = api::create_conversation(api, ConversationType::Unknown, std::nullopt, "Lesekreis",
                                        std::vector<std::int64_t>{world_.ben.id});
  ASSERT_TRUE(group) << outcome(group);
  EXPECT_EQ(group->type, ConversationType::Group);
  EXPECT_EQ(group->name, "Lesekreis");
  EXPECT_EQ(group->my_role, "admin");
  // Membership is read from the server's state directly, so the check does not lean on the same
  // answer it is meant to confirm.
  const bool ben_member = with_state([&](tavrin_test::StateData& data) {
    return tavrin_test::is_participant(data, group->id, world_.ben.id);
  });
  EXPECT_TRUE(ben_member);

  // The empty name is sent, not held back by the client, as the key table shows. The refusal is
  // therefore the server's, and it arrives as a Server error.
  auto nameless = api::create_conversation(api, ConversationType::Group, std::nullopt, "",
                                           std::vector<std::int64_t>{world_.ben.id});
  ASSERT_FALSE(nameless);
  EXPECT_TRUE(std::holds_alternative<Server>(nameless.error())) << describe(nameless.error());
}

TEST_F(ConversationEndpointsTest, ArchivePinAndMuteChangeOnlyTheUsersView) {
  const auto api = client();
  ASSERT_TRUE(api::conversation_pin(api, world_.group, true));
  ASSERT_TRUE(api::conversation_mute(api, world_.group, true));
  // Archiving targets the direct chat while pin and mute target the group, so the effects can be
  // told apart in the lists below.
  ASSERT_TRUE(api::conversation_archive(api, world_.direct_anna_ben, true));
  const auto listed = api.get<ConversationsResponse>("conversations", {});
  ASSERT_TRUE(listed) << outcome(listed);
  // The archived chat has left the main list, which makes the group its one entry, at index 0.
  ASSERT_EQ(listed->conversations.size(), 1u);
  EXPECT_TRUE(listed->conversations[0].pinned_at.has_value());
  EXPECT_TRUE(listed->conversations[0].muted);
  // The archived chat is moved and not lost: it is the single entry of the second list.
  const auto archived = api.get<ConversationsResponse>("archived_conversations", {});
  ASSERT_TRUE(archived) << outcome(archived);
  ASSERT_EQ(archived->conversations.size(), 1u);
  EXPECT_EQ(archived->conversations[0].id, world_.direct_anna_ben);
  // Ben's view is his own.
  const auto ben =
      client(tavrin_test::support::kBenToken).get<ConversationsResponse>("conversations", {});
  ASSERT_TRUE(ben) << outcome(ben);
  // Ben still sees both conversations, so Anna's archiving did not hide their direct chat from
  // him.
  ASSERT_EQ(ben->conversations.size(), 2u);
  EXPECT_FALSE(ben->conversations[1].muted);
  EXPECT_FALSE(ben->conversations[1].pinned_at.has_value());

  // Pin and archive are taken back, to show that false undoes what true did. The mute stays on and
  // is not looked at again.
  ASSERT_TRUE(api::conversation_pin(api, world_.group, false));
  ASSERT_TRUE(api::conversation_archive(api, world_.direct_anna_ben, false));
  const auto after = api.get<ConversationsResponse>("conversations", {});
  ASSERT_TRUE(after) << outcome(after);
  ASSERT_EQ(after->conversations.size(), 2u);
  // With the direct chat back at the front, the group is second again, as it was in the untouched
  // list.
  EXPECT_FALSE(after->conversations[1].pinned_at.has_value());
}

TEST_F(ConversationEndpointsTest, ParticipantsRolesAndAdministration) {
  const auto api = client();
  const auto group = world_.group;
  // The steps from here on build on each other: roles, membership and events at the end all depend
  // on this order.
  ASSERT_TRUE(api::update_role(api, group, world_.ben.id, "moderator"));
  const auto detail = api::conversation(api, group);
  ASSERT_TRUE(detail) << outcome(detail);
  EXPECT_EQ(detail->conversation.id, group);
  ASSERT_EQ(detail->participants.size(), 3u);
  // Ben is the second of the three participants, so index 1 shows the role just given to him.
  EXPECT_EQ(detail->participants[1].role, "moderator");
  // Channels are absent, not an empty list, as long as the group has not enabled them. The channel
  // test below sees the list filled after enabling.
  EXPECT_FALSE(detail->channels.has_value());
  EXPECT_TRUE(detail->messages.has_value());

  // The client passes any role text through, so it is the server that turns this one down. The
  // refusal leaves no event, as the list further down confirms.
  const auto bad_role = api::update_role(api, group, world_.ben.id, "Chef");
  ASSERT_FALSE(bad_role);
  EXPECT_TRUE(std::holds_alternative<Server>(bad_role.error()));

  ASSERT_TRUE(api::manage_participant(api, group, world_.clara.id, "remove"));
  EXPECT_FALSE(with_state([&](tavrin_test::StateData& data) {
    return tavrin_test::is_participant(data, group, world_.clara.id);
  }));
  // Adding Clara back tests the second action and restores the three members before the admin role
  // changes hands.
  ASSERT_TRUE(api::manage_participant(api, group, world_.clara.id, "add"));
  ASSERT_TRUE(api::transfer_admin(api, group, world_.ben.id));
  // Both roles are fetched in one visit to the state and checked outside it, so they belong to the
  // same moment.
  const auto roles = with_state([&](tavrin_test::StateData& data) {
    return std::pair(tavrin_test::role_of(data, group, world_.anna.id),
                     tavrin_test::role_of(data, group, world_.ben.id));
  });
  // The former admin becomes a moderator and not a plain member.
  EXPECT_EQ(roles.first, "moderator");
  EXPECT_EQ(roles.second, "admin");
  // Anna is no longer admin: deleting the group is refused.
  const auto refused = api::delete_group(api, group);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(std::holds_alternative<Forbidden>(refused.error())) << describe(refused.error());

  // Anna goes after the handover, so the group remains with Ben as its admin, which the deletion
  // at the end needs.
  ASSERT_TRUE(api::leave_conversation(api, group));
  EXPECT_FALSE(with_state([&](tavrin_test::StateData& data) {
    return tavrin_test::is_participant(data, group, world_.anna.id);
  }));
  const auto events = world_.server.live_events().all();
  std::vector<std::string> types;
  for (const auto& event : events) types.push_back(event.type);
  // The full sequence is compared, so a missing, extra or reordered event fails. Five successful
  // calls give six events: removing and adding Clara account for one delete and two updates
  // between them. The two refused calls add nothing.
  EXPECT_EQ(types, (std::vector<std::string>{
                       "messenger-role-changed", "messenger-conversation-delete",
                       "messenger-conversation-update", "messenger-conversation-update",
                       "messenger-admin-transfer", "messenger-participant-left"}));
  // Ben's token is needed because he holds the admin role by now; the same call was refused for
  // Anna.
  ASSERT_TRUE(api::delete_group(client(tavrin_test::support::kBenToken), group));
  // The events are fetched anew, since the earlier list was taken before this deletion.
  EXPECT_EQ(world_.server.live_events().all().back().type, "messenger-conversation-delete");
}

TEST_F(ConversationEndpointsTest, ChannelsOfAGroup) {
  const auto api = client();
  const auto group = world_.group;
  // Enabling comes first and also brings the master channel into being, which is why two channels
  // are counted below after a single create.
  ASSERT_TRUE(api::group_enable_channels(api, group));
  auto created = api::channel_create(api, group, "Fotos", "text");
  ASSERT_TRUE(created) << outcome(created);
  EXPECT_EQ(created->type, ConversationType::Channel);
  EXPECT_EQ(created->name, "Fotos");
  EXPECT_EQ(created->group_id, group);
  EXPECT_FALSE(created->is_master);

  // The empty description is sent as a value, unlike an absent one, which would leave the key out.
  auto renamed = api::channel_update(api, created->id, "Bilder", "");
  ASSERT_TRUE(renamed) << outcome(renamed);
  EXPECT_EQ(renamed->name, "Bilder");

  const auto detail = api::conversation(api, group);
  ASSERT_TRUE(detail) << outcome(detail);
  EXPECT_TRUE(detail->conversation.channels_enabled);
  // Checked before the list is read, because channels is optional and absent for a group without
  // them.
  ASSERT_TRUE(detail->channels.has_value());
  ASSERT_EQ(detail->channels->size(), 2u);
  const Conversation& master = detail->channels->front();
  EXPECT_TRUE(master.is_master);
  // The group names its master channel by id, and that id must be the one of the channel flagged
  // as master in the list.
  EXPECT_EQ(detail->conversation.master_channel_id, master.id);

  // The master channel cannot be deleted on its own; the server refuses, and the channel is still
  // there in the count at the end.
  const auto master_delete = api::channel_delete(api, master.id);
  ASSERT_FALSE(master_delete);
  EXPECT_TRUE(std::holds_alternative<Server>(master_delete.error()));
  ASSERT_TRUE(api::channel_delete(api, created->id));
  const auto after = api::conversation(api, group);
  ASSERT_TRUE(after) << outcome(after);
  // Of the two channels the master is left, after the created one was deleted.
  EXPECT_EQ(after->channels->size(), 1u);
  EXPECT_EQ(world_.server.live_events().all().back().type, "messenger-channel-deleted");
}

TEST_F(ConversationEndpointsTest, AvatarIsStoredAndShownOnTheGroup) {
  // The first four bytes of the PNG signature, enough for the upload; the test does not need a
  // picture that can be shown.
  const std::vector<std::uint8_t> picture{0x89, 'P', 'N', 'G'};
  auto url = api::conversation_avatar(client(), world_.group, picture, "bild.png", "image/png");
  ASSERT_TRUE(url) << outcome(url);
  // The server picks the URL, so the test asks for some text here and then compares it with what
  // the group itself reports.
  EXPECT_FALSE(url->empty());
  const auto detail = api::conversation(client(), world_.group);
  ASSERT_TRUE(detail) << outcome(detail);
  EXPECT_EQ(detail->conversation.avatar_url, *url);
  // A direct chat takes no picture of its own. The test asks for a failure and leaves its kind
  // open.
  const auto direct =
      api::conversation_avatar(client(), world_.direct_anna_ben, picture, "b.png", "image/png");
  EXPECT_FALSE(direct);
}

TEST_F(ConversationEndpointsTest, OutsidersGetNoConversation) {
  // Clara shares a group with both but is not part of their direct chat. Knowing its id must not
  // be enough to read it, so the answer is Forbidden.
  const auto result =
      api::conversation(client(tavrin_test::support::kClaraToken), world_.direct_anna_ben);
  ASSERT_FALSE(result);
  EXPECT_TRUE(std::holds_alternative<Forbidden>(result.error())) << describe(result.error());
}

}  // namespace
}  // namespace conversation_endpoints_test
