/*
 * Decodes JSON into the conversation models and API responses and compares the outcome with tables
 * of expected results. A table row holds a case name, the JSON text and either the expected value
 * or std::nullopt with the expected error text. Each table is handed to TAVRIN_WIRE_SUITE together
 * with the type it decodes. The tables go from single records to responses that nest them, so the
 * later ones mainly show how a fault in an inner record reaches the outer result. Expected values
 * name just the members that matter and leave the others at their defaults.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "api/responses/conversation_responses.hpp"
#include "core/wire_case.hpp"
#include "models/conversation.hpp"

namespace conversation_models_test {
namespace {

using tavrin_core::api::responses::AdminUsersResponse;
using tavrin_core::api::responses::ChannelResponse;
using tavrin_core::api::responses::ConversationCreateResponse;
using tavrin_core::api::responses::ConversationsResponse;
using tavrin_core::models::Conversation;
using tavrin_core::models::ConversationDetail;
using tavrin_core::models::ConversationType;
using tavrin_core::models::Message;
using tavrin_core::models::Participant;
using tavrin_core::models::UserInfo;
using tavrin_test::WireCase;

// Every member but type keeps its default, so the expected value differs from Conversation{} in
// that one member.
Conversation with_type(ConversationType type) {
  Conversation conversation;
  conversation.type = type;
  return conversation;
}

// Expected result of decoding kTeamJson. It names all 19 members in declaration order, which
// designated initializers require and which is also the element order of the array form in
// ArrayNineteen. A new member therefore needs a place here, in kTeamJson and in the array cases.
Conversation team() {
  return Conversation{.id = 42,
                      .type = ConversationType::Group,
                      .name = "Team",
                      .display_name = "Team Nord",
                      .partner_id = std::nullopt,
                      .partner_avatar = std::nullopt,
                      .avatar_url = "avatars/g42.png",
                      .my_role = "admin",
                      .group_id = 5,
                      .channels_enabled = true,
                      .is_master = true,
                      .master_channel_id = 42,
                      .unread_count = 3,
                      .last_message = "Bis morgen",
                      .last_message_at = "2024-05-01T10:00:00Z",
                      .last_message_user_id = 2,
                      .muted = true,
                      .pinned_at = "2024-04-30 08:00:00",
                      .participants = {Participant{1, "Anna", "admin", "2024-05-01 09:00:00"},
                                       Participant{2, "Ben", std::nullopt, std::nullopt}}};
}

// Mixes the accepted spellings of the same kinds of value: ids as text or number, flags as 1, "1"
// or "TrUe", and a count as "3". The empty partner_id text and the absent partner_avatar both end
// as std::nullopt, and unknown_member is ignored. The second participant is an array, read by
// position as user_id, name, role and last_read_at.
constexpr const char* kTeamJson = R"({
  "id":"42","type":"group","name":"Team","display_name":"Team Nord","partner_id":"",
  "avatar_url":"avatars/g42.png","my_role":"admin","group_id":5,"channels_enabled":1,
  "is_master":"TrUe","master_channel_id":"42","unread_count":"3","last_message":"Bis morgen",
  "last_message_at":"2024-05-01T10:00:00Z","last_message_user_id":2,"muted":"1",
  "pinned_at":"2024-04-30 08:00:00","unknown_member":{"x":1},
  "participants":[{"user_id":"1","name":"Anna","role":"admin","last_read_at":"2024-05-01 09:00:00"},
                  [2,"Ben",null,null]]})";

// Shows where decoding is lenient and where it fails. An id that is null or "abc" falls back to
// the default, but a null display_name is an error. Flag text ignores case, type text does not:
// "Channel" leaves the default type. A type may also be a map with exactly one key whose value is
// null. The number in a length error need not be the input length: [] and [7,"group"] both report
// 2, because the first two elements may be missing and the third may not. A twentieth element is
// refused.
const std::vector<WireCase<Conversation>> kConversationCases = {
    {"FullObjectLenient", kTeamJson, team()},
    {"EmptyObject", "{}", Conversation{}},
    {"IdText", R"({"id":"42"})", Conversation{.id = 42}},
    {"IdNull", R"({"id":null})", Conversation{}},
    {"IdNotANumber", R"({"id":"abc"})", Conversation{}},
    {"PartnerIdEmptyText", R"({"partner_id":""})", Conversation{}},
    {"MutedNo", R"({"muted":"no"})", Conversation{}},
    {"MutedTrueMixedCase", R"({"muted":"tRUE"})", Conversation{.muted = true}},
    {"TypeDirect", R"({"type":"direct"})", with_type(ConversationType::Direct)},
    {"TypeChannel", R"({"type":"channel"})", with_type(ConversationType::Channel)},
    {"TypeCapitalisedIsUnknown", R"({"type":"Channel"})", Conversation{}},
    {"TypeEmptyIsUnknown", R"({"type":""})", Conversation{}},
    {"TypeAsSingleKeyMap", R"({"type":{"group":null}})", with_type(ConversationType::Group)},
    {"TypeMapWithValueFails", R"({"type":{"group":1}})", std::nullopt,
     "invalid type: integer `1`, expected unit"},
    {"TypeEmptyMapFails", R"({"type":{}})", std::nullopt,
     "invalid value: map, expected map with a single key"},
    {"TypeTwoKeysFails", R"({"type":{"group":null,"direct":null}})", std::nullopt,
     "invalid value: map, expected map with a single key"},
    {"TypeNullFails", R"({"type":null})", std::nullopt,
     "invalid type: null, expected string or map"},
    {"TypeNumberFails", R"({"type":3})", std::nullopt,
     "invalid type: integer `3`, expected string or map"},
    {"DisplayNameNullFails", R"({"display_name":null})", std::nullopt,
     "invalid type: null, expected a string"},
    {"NameNumberFails", R"({"name":5})", std::nullopt,
     "invalid type: integer `5`, expected a string"},
    {"NameNull", R"({"name":null})", Conversation{}},
    {"ParticipantsNullFails", R"({"participants":null})", std::nullopt,
     "invalid type: null, expected a sequence"},
    {"ParticipantsEmpty", R"({"participants":[]})", Conversation{}},
    {"ParticipantWithoutName", R"({"participants":[{"user_id":3}]})",
     Conversation{.participants = {Participant{.user_id = 3}}}},
    {"BadParticipantFails", R"({"participants":[{"user_id":3},{"role":1}]})", std::nullopt,
     "invalid type: integer `1`, expected a string"},
    {"ParticipantScalarFails", R"({"participants":[true]})", std::nullopt,
     "invalid type: boolean `true`, expected struct Participant"},
    {"ArrayTwoElements", R"([7,"group"])", std::nullopt,
     "invalid length 2, expected struct Conversation with 19 elements"},
    {"EmptyArray", "[]", std::nullopt,
     "invalid length 2, expected struct Conversation with 19 elements"},
    {"ArrayNineteen",
     R"([7,"group",null,"G",null,null,null,null,null,false,false,null,0,null,null,null,false,null,[]])",
     Conversation{.id = 7, .type = ConversationType::Group, .display_name = "G"}},
    {"ArrayTwenty",
     R"([7,"group",null,"G",null,null,null,null,null,false,false,null,0,null,null,null,false,null,[],1])",
     std::nullopt, "invalid length 20, expected fewer elements in array"},
    {"StringIsNotARecord", R"("x")", std::nullopt,
     "invalid type: string \"x\", expected struct Conversation"},
};
TAVRIN_WIRE_SUITE(ConversationDecoding, Conversation, kConversationCases);

// A null role or last_read_at becomes std::nullopt, while a null name is an error; last_read_at
// accepts null or text but not a number. In array form user_id and name may be missing and role
// may not, so [] reports length 2.
const std::vector<WireCase<Participant>> kParticipantCases = {
    {"Object", R"({"user_id":"5","name":"Ben","role":"member","last_read_at":null})",
     Participant{5, "Ben", "member", std::nullopt}},
    {"EmptyObject", "{}", Participant{}},
    {"EmptyArray", "[]", std::nullopt,
     "invalid length 2, expected struct Participant with 4 elements"},
    {"ArrayForm", R"(["5","Ben","owner","t"])", Participant{5, "Ben", "owner", "t"}},
    {"NameNullFails", R"({"name":null})", std::nullopt, "invalid type: null, expected a string"},
    {"LastReadNumberFails", R"({"last_read_at":1})", std::nullopt,
     "invalid type: integer `1`, expected a string"},
};
TAVRIN_WIRE_SUITE(ParticipantDecoding, Participant, kParticipantCases);

// The extra username member is dropped without an error. ArrayThree ends after email, which is
// enough: avatar and status_text then keep their defaults. An empty array still fails at index 2,
// the email position, although null is a valid value there.
const std::vector<WireCase<UserInfo>> kUserCases = {
    {"Object",
     R"({"id":"9","name":"Clara","email":"c@example.org","avatar":null,"status_text":"Urlaub","username":"clara"})",
     UserInfo{9, "Clara", "c@example.org", std::nullopt, "Urlaub"}},
    {"EmptyObject", "{}", UserInfo{}},
    {"EmptyArray", "[]", std::nullopt,
     "invalid length 2, expected struct UserInfo with 5 elements"},
    {"ArrayThree", R"([9,"Clara",null])", UserInfo{9, "Clara"}},
    {"NameNullFails", R"({"name":null})", std::nullopt, "invalid type: null, expected a string"},
    {"EmailNumberFails", R"({"email":1})", std::nullopt,
     "invalid type: integer `1`, expected a string"},
};
TAVRIN_WIRE_SUITE(UserInfoDecoding, UserInfo, kUserCases);

// The two lists follow opposite rules. Bad entries in online_ids are skipped one by one:
// [3,"4","x",null,5.7] becomes 3, 4, 5, with the fraction cut off, and a value that is no list,
// such as "3", counts as absent. In conversations a single bad entry fails the whole response,
// even when the fault is a null name inside a participant. An empty array is accepted here, as
// both elements have defaults.
const std::vector<WireCase<ConversationsResponse>> kListCases = {
    {"ListWithOnlineIds",
     R"({"conversations":[{"id":1,"type":"direct"},{"id":"2","type":"group"}],
         "online_ids":[3,"4","x",null,5.7]})",
     ConversationsResponse{{Conversation{.id = 1, .type = ConversationType::Direct},
                            Conversation{.id = 2, .type = ConversationType::Group}},
                           std::vector<std::int64_t>{3, 4, 5}}},
    {"EmptyObject", "{}", ConversationsResponse{}},
    {"EmptyArray", "[]", ConversationsResponse{}},
    {"OnlineIdsNull", R"({"online_ids":null})", ConversationsResponse{}},
    {"OnlineIdsNotAList", R"({"online_ids":"3"})", ConversationsResponse{}},
    {"OnlineIdsEmpty", R"({"online_ids":[]})",
     ConversationsResponse{{}, std::vector<std::int64_t>{}}},
    {"ConversationsNullFails", R"({"conversations":null})", std::nullopt,
     "invalid type: null, expected a sequence"},
    {"OneBadConversationFailsList",
     R"({"conversations":[{"id":1,"type":"direct"},{"id":2,"type":null}]})", std::nullopt,
     "invalid type: null, expected string or map"},
    {"BadParticipantDeepInsideFailsList",
     R"({"conversations":[{"id":1,"participants":[{"name":null}]}]})", std::nullopt,
     "invalid type: null, expected a string"},
    {"BoolIsNotARecord", "true", std::nullopt,
     "invalid type: boolean `true`, expected struct ConversationsResponse"},
};
TAVRIN_WIRE_SUITE(ConversationsResponseDecoding, ConversationsResponse, kListCases);

// Sets id and body and leaves the rest at default, so the empty reactions list in the Full case
// has to decode to the default as well.
Message message(std::int64_t id, std::string body) {
  Message m;
  m.id = id;
  m.body = std::move(body);
  return m;
}

// The conversation member has no default: leaving it out gives a missing field error, and null
// gives a type error. Null messages or channels equal the default instead. In array form [{}]
// fails at index 2, since participants may be missing but messages may not, and four elements
// suffice because has_more may be left out. Errors from a nested message or channel come through
// with their inner text unchanged.
const std::vector<WireCase<ConversationDetail>> kDetailCases = {
    {"Full",
     R"({"conversation":{"id":5,"type":"group"},"participants":[{"user_id":1,"name":"Anna"}],
         "messages":[{"id":8,"body":"Hallo","reactions":[]}],"channels":[{"id":6,"type":"channel"}],
         "has_more":"1"})",
     ConversationDetail{
         Conversation{.id = 5, .type = ConversationType::Group},
         {Participant{.user_id = 1, .name = "Anna"}},
         std::vector<Message>{message(8, "Hallo")},
         std::vector<Conversation>{Conversation{.id = 6, .type = ConversationType::Channel}},
         true}},
    {"NullListsAndNoHasMore", R"({"conversation":{},"messages":null,"channels":null})",
     ConversationDetail{}},
    {"EmptyObjectFails", "{}", std::nullopt, "missing field `conversation`"},
    {"ConversationNullFails", R"({"conversation":null})", std::nullopt,
     "invalid type: null, expected struct Conversation"},
    {"ArrayNeedsMessages", R"([{}])", std::nullopt,
     "invalid length 2, expected struct ConversationDetail with 5 elements"},
    {"ArrayFourElements", R"([{},[],null,null])", ConversationDetail{}},
    {"BadMessageFailsDetail", R"({"conversation":{},"messages":[{"id":1},{"body":5}]})",
     std::nullopt, "invalid type: integer `5`, expected a string"},
    {"BadChannelFailsDetail", R"({"conversation":{},"channels":[{"type":[]}]})", std::nullopt,
     "invalid type: sequence, expected string or map"},
};
TAVRIN_WIRE_SUITE(ConversationDetailDecoding, ConversationDetail, kDetailCases);

// Objects and arrays may be mixed within one list: Ben arrives as an object, Clara as a
// three-element array. Here {} and [] both give the default response because users may be missing,
// yet an explicit null is an error.
const std::vector<WireCase<AdminUsersResponse>> kUsersCases = {
    {"Users", R"({"users":[{"id":2,"name":"Ben"},[3,"Clara",null]]})",
     AdminUsersResponse{{UserInfo{.id = 2, .name = "Ben"}, UserInfo{.id = 3, .name = "Clara"}}}},
    {"EmptyObject", "{}", AdminUsersResponse{}},
    {"EmptyArray", "[]", AdminUsersResponse{}},
    {"UsersNullFails", R"({"users":null})", std::nullopt,
     "invalid type: null, expected a sequence"},
    {"OneBadUserFails", R"({"users":[{"id":2},{"name":false}]})", std::nullopt,
     "invalid type: boolean `false`, expected a string"},
};
TAVRIN_WIRE_SUITE(AdminUsersDecoding, AdminUsersResponse, kUsersCases);

// Unlike users above, channel is required, so {} and [] both fail; the array error reports index
// 0, the position of the missing element. An array with one conversation object is a valid form of
// the response.
const std::vector<WireCase<ChannelResponse>> kChannelCases = {
    {"Channel", R"({"channel":{"id":"11","type":"channel","name":"allgemein"}})",
     ChannelResponse{
         Conversation{.id = 11, .type = ConversationType::Channel, .name = "allgemein"}}},
    {"ArrayForm", R"([{"id":11}])", ChannelResponse{Conversation{.id = 11}}},
    {"EmptyObjectFails", "{}", std::nullopt, "missing field `channel`"},
    {"EmptyArrayFails", "[]", std::nullopt,
     "invalid length 0, expected struct ChannelResponse with 1 element"},
    {"ChannelNullFails", R"({"channel":null})", std::nullopt,
     "invalid type: null, expected struct Conversation"},
};
TAVRIN_WIRE_SUITE(ChannelResponseDecoding, ChannelResponse, kChannelCases);

// For surplus elements the reported number is the real input length: [{},{}] has two where one is
// allowed, giving length 2. The text partner_id "2" decodes to the number 2.
const std::vector<WireCase<ConversationCreateResponse>> kCreateCases = {
    {"Conversation", R"({"conversation":{"id":4,"type":"direct","partner_id":"2"}})",
     ConversationCreateResponse{
         Conversation{.id = 4, .type = ConversationType::Direct, .partner_id = 2}}},
    {"EmptyObjectFails", "{}", std::nullopt, "missing field `conversation`"},
    {"EmptyArrayFails", "[]", std::nullopt,
     "invalid length 0, expected struct ConversationCreateResponse with 1 "
     "element"},
    {"TooLongFails", "[{},{}]", std::nullopt, "invalid length 2, expected fewer elements in array"},
};
TAVRIN_WIRE_SUITE(ConversationCreateDecoding, ConversationCreateResponse, kCreateCases);

// Pins the text of each enumerator. The first three are the same strings that the type cases above
// decode, so changing one here means changing the JSON in those tables too.
TEST(ConversationType, WireNamesFollowDeclarationOrder) {
  using tavrin_core::models::wire_name;
  EXPECT_EQ(wire_name(ConversationType::Direct), "direct");
  EXPECT_EQ(wire_name(ConversationType::Group), "group");
  EXPECT_EQ(wire_name(ConversationType::Channel), "channel");
  EXPECT_EQ(wire_name(ConversationType::Unknown), "unknown");
}

}  // namespace
}  // namespace conversation_models_test
