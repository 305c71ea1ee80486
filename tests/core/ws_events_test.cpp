/*
 * Checks how text from the socket becomes typed events, in three layers. parse_server_frame sorts
 * a whole frame into welcome, event batch or other; decode_event turns one type string and its
 * JSON data into a WsEvent or nothing; change_list merges two fields of a conversation update.
 * Tables of JSON fixtures drive the first two, and expected values are compared as whole objects.
 * A bad event costs only itself, while a malformed or oversized frame is classed as other as a
 * whole. The order of the event alternatives is pinned as well.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "net/ws/events.hpp"

namespace ws_events_test {
namespace {

using tavrin_core::net::ws::decode_event;
using tavrin_core::net::ws::kFrameDepthLimit;
using tavrin_core::net::ws::kFrameValueLimit;
using tavrin_core::net::ws::known_event_types;
using tavrin_core::net::ws::parse_server_frame;
using tavrin_core::net::ws::ServerFrame;
using tavrin_core::net::ws::WsAttachment;
using tavrin_core::net::ws::WsConversationUpdate;
using tavrin_core::net::ws::WsEvent;
using Json = nlohmann::json;

// One call of decode_event. The type string is matched exactly: another case, an unknown ending or
// the bare prefix "messenger-" drops the event whatever the data holds.
struct EventCase {
  const char* name;
  const char* type;
  const char* data;                 // JSON text of the event's "data"
  // Fields missing from the data show up as defaults here, and unset is kept apart from false: for
  // an edit, caption_edit "TRUE" or "1" is true, "no" is false, and "" leaves it unset.
  std::optional<WsEvent> expected;  // none: the event is dropped
};

// Lets the test framework print a case by its name instead of dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const EventCase& c) { return out << c.name; }

// Data may also be a JSON array that fills the fields by position. Too many elements drop the
// event: a delete takes [5,"9"] as 5, 9 and 0 but refuses [1,2,3,4]. Some records also need a
// minimum length: an edit refuses four elements and accepts five, even when the fifth is null.
// Data that is null, a number or a boolean, and so neither object nor array, drops the event.
class DecodeEvent : public testing::TestWithParam<EventCase> {};

TEST_P(DecodeEvent, GivesThePayloadOrDropsTheEvent) {
  const auto& c = GetParam();
  // Json::parse throws on malformed text, so a typing error in a fixture fails the test and cannot
  // pass as a dropped event.
  const auto decoded = decode_event(c.type, Json::parse(c.data));
  if (!c.expected) {
    // The streamed text is evaluated only when the check fails, which is when decoded holds a
    // value, so the access to index() is valid there.
    EXPECT_FALSE(decoded.has_value()) << "variant " << decoded->index();
    // Without this return the lines below would dereference an empty expectation.
    return;
  }
  ASSERT_TRUE(decoded.has_value());
  // Comparing the index first makes a wrong alternative show up as two numbers before the full
  // comparison fails.
  EXPECT_EQ(decoded->index(), c.expected->index());
  EXPECT_EQ(*decoded, *c.expected);
}

// Arguments follow the field order of the payload, which is also the order of its array form:
// [1,"2",3,"Anna"] equals chat(1, 2, 3, "Anna", "", "", ""). The texts of a chat message are
// lenient, unlike those of most other events: 42 becomes "42", true becomes "true", 1.5 becomes
// "1.5", and null or an array becomes empty.
WsEvent::Message chat(std::int64_t conversation, std::int64_t message, std::int64_t user,
                      std::string name, std::string body, std::string type, std::string created,
                      std::optional<WsAttachment> attachment = std::nullopt) {
  // The outer braces build the alternative and the inner ones the payload record inside it. The
  // strings are taken by value and moved on.
  return {{conversation, message, user, std::move(name), std::move(body), std::move(type),
           std::move(created), std::move(attachment)}};
}

// For rows where only the attachment matters. An attachment that cannot be decoded, such as a
// plain string, one with a numeric caption or an array of ten elements, is left out while the
// message survives. A waveform that is empty or cannot be decoded is lost alone: the row with size
// 3 keeps its filename and size. An empty object still counts as an attachment with default
// fields.
WsEvent::Message with_attachment(WsAttachment attachment) {
  return chat(0, 0, 0, "", "", "", "", std::move(attachment));
}

// Every type string with a full payload, in the order of the event table.
INSTANTIATE_TEST_SUITE_P(
    EveryType, DecodeEvent,
    testing::Values(
        EventCase{"message", "messenger-message",
                  R"({"conversation_id":3,"message_id":17,"user_id":5,"user_name":"Anna",
                      "body":"Hallo","type":"text","created_at":"2024-05-01 10:00:00",
                      "attachment":{"filename":"a.ogg","original_name":"Sprache.ogg",
                        "mime_type":"audio/ogg","thumb_filename":"t.jpg","caption":"hi",
                        "size":2048,"width":640,"height":480,"waveform":"AAEC"}})",
                  chat(3, 17, 5, "Anna", "Hallo", "text", "2024-05-01 10:00:00",
                       WsAttachment{"a.ogg", "Sprache.ogg", "audio/ogg", "t.jpg", "hi", 2048, 640,
                                    480, std::vector<std::uint8_t>{0, 1, 2}})},
        EventCase{"typing", "messenger-typing",
                  R"({"conversation_id":3,"user_id":5,"user_name":"Anna"})",
                  WsEvent::Typing{{3, 5, "Anna"}}},
        EventCase{"read", "messenger-read",
                  R"({"conversation_id":3,"user_id":5,"last_read_at":"2024-05-01T10:00:00Z"})",
                  WsEvent::Read{{3, 5, "2024-05-01T10:00:00Z"}}},
        EventCase{"reaction", "messenger-reaction",
                  R"({"conversation_id":3,"message_id":9,"user_id":5,"user_name":"Anna",
                      "emoji":"👍","action":"add"})",
                  WsEvent::Reaction{{3, 9, 5, "Anna", "👍", "add"}}},
        EventCase{"edit", "messenger-message-edit",
                  R"({"conversation_id":3,"message_id":9,"user_id":5,"body":"neu",
                      "caption":"Bild","caption_edit":true})",
                  WsEvent::MessageEdited{{3, 9, 5, "neu", "Bild", true}}},
        EventCase{"delete", "messenger-message-delete",
                  R"({"conversation_id":3,"message_id":9,"user_id":5})",
                  WsEvent::MessageDeleted{{3, 9, 5}}},
        EventCase{"e2e", "messenger-e2e-message",
                  R"({"recipient_account_id":11,"sender_account_id":12,"message_id":13})",
                  WsEvent::E2eMessage{{11, 12, 13}}},
        EventCase{"activity", "messenger-activity",
                  R"({"activity_type":"mention","actor_id":5,"actor_name":"Anna",
                      "message_id":9,"conversation_id":3})",
                  WsEvent::Activity{{"mention", 5, "Anna", 9, 3}}},
        EventCase{"pin", "messenger-message-pin",
                  R"({"conversation_id":3,"message_id":9,"action":"pin"})",
                  WsEvent::MessagePinned{{3, 9, "pin"}}},
        EventCase{"thread_reply", "messenger-thread-reply",
                  R"({"conversation_id":3,"thread_id":9,"message_id":10})",
                  WsEvent::ThreadReply{{3, 9, 10}}},
        EventCase{"online", "messenger-user-online", R"({"user_id":5})",
                  WsEvent::PresenceChanged{5, true}},
        EventCase{"offline", "messenger-user-offline", R"({"user_id":"7"})",
                  WsEvent::PresenceChanged{7, false}},
        EventCase{"channel_created", "messenger-channel-created", R"({"group_id":4})",
                  WsEvent::ChannelChanged{4}},
        EventCase{"channel_deleted", "messenger-channel-deleted", R"({"group_id":4})",
                  WsEvent::ChannelChanged{4}},
        EventCase{"channel_updated", "messenger-channel-updated", R"({"group_id":"4"})",
                  WsEvent::ChannelChanged{4}},
        EventCase{"channels_enabled", "messenger-channels-enabled", R"({"group_id":4})",
                  WsEvent::ChannelChanged{4}},
        EventCase{"delivered", "messenger-delivered",
                  R"({"conversation_id":3,"user_id":5,"delivered_at":"2024-05-01 10:00:01"})",
                  WsEvent::Delivered{{3, 5, "2024-05-01 10:00:01"}}},
        EventCase{"conversation_update", "messenger-conversation-update",
                  R"({"conversation_id":3,"user_id":5,"user_name":"Anna","change":"name",
                      "changes":["name","avatar"]})",
                  WsEvent::ConversationUpdated{{3, 5, "Anna", "name", {"name", "avatar"}}}},
        EventCase{"conversation_delete", "messenger-conversation-delete",
                  R"({"conversation_id":3,"deleted_by":5,"user_name":"Anna","reason":"weg"})",
                  WsEvent::ConversationDeleted{{3, 5, "Anna", "weg"}}},
        EventCase{"access_revoked", "messenger-access-revoked",
                  R"({"user_ids":[5,6],"reason":"gesperrt"})",
                  WsEvent::AccessRevoked{{{5, 6}, "gesperrt"}}},
        EventCase{"profile", "messenger-user-profile-update",
                  R"({"user_id":5,"user_name":"Anna B."})",
                  WsEvent::UserProfileUpdated{{5, "Anna B."}}},
        EventCase{"participant_left", "messenger-participant-left",
                  R"({"conversation_id":3,"user_id":5,"user_name":"Anna"})",
                  WsEvent::ParticipantLeft{{3, 5, "Anna"}}},
        EventCase{"role_changed", "messenger-role-changed",
                  R"({"conversation_id":3,"user_id":5,"role":"admin","changed_by":6})",
                  WsEvent::RoleChanged{{3, 5, "admin", 6}}},
        EventCase{"admin_transfer", "messenger-admin-transfer",
                  R"({"conversation_id":3,"from_user_id":5,"to_user_id":6,"user_name":"Bert"})",
                  WsEvent::AdminTransferred{{3, 5, 6, "Bert"}}}),
    [](const auto& param) { return std::string(param.param.name); });

// Lenient fields, defaults and the cases that drop an event.
INSTANTIATE_TEST_SUITE_P(
    MessagePayloads, DecodeEvent,
    testing::Values(
        EventCase{"empty_message", "messenger-message", "{}", chat(0, 0, 0, "", "", "", "")},
        EventCase{"id_as_string", "messenger-message", R"({"message_id":"17"})",
                  chat(0, 17, 0, "", "", "", "")},
        EventCase{"name_number_body_bool", "messenger-message",
                  R"({"user_name":42,"body":true,"type":[1]})",
                  chat(0, 0, 0, "42", "true", "", "")},
        EventCase{"body_null", "messenger-message", R"({"body":null,"created_at":1.5})",
                  chat(0, 0, 0, "", "", "", "1.5")},
        EventCase{"attachment_string", "messenger-message", R"({"attachment":"a.png"})",
                  chat(0, 0, 0, "", "", "", "")},
        EventCase{"attachment_caption_number", "messenger-message",
                  R"({"attachment":{"filename":"a","caption":5}})", chat(0, 0, 0, "", "", "", "")},
        EventCase{"attachment_caption_null", "messenger-message",
                  R"({"attachment":{"filename":"a","caption":null}})",
                  with_attachment(WsAttachment{.filename = "a"})},
        EventCase{"attachment_too_long_array", "messenger-message",
                  R"({"attachment":[1,2,3,4,5,6,7,8,9,10]})", chat(0, 0, 0, "", "", "", "")},
        EventCase{"attachment_short_array", "messenger-message", R"({"attachment":["a","b"]})",
                  with_attachment(WsAttachment{.filename = "a", .original_name = "b"})},
        EventCase{"attachment_lenient_sizes", "messenger-message",
                  R"({"attachment":{"size":"2048","width":"640","height":null}})",
                  with_attachment(WsAttachment{.size = 2048, .width = 640})},
        EventCase{"attachment_without_size", "messenger-message", R"({"attachment":{}})",
                  with_attachment(WsAttachment{})},
        EventCase{"waveform_empty", "messenger-message",
                  R"({"attachment":{"filename":"v","waveform":""}})",
                  with_attachment(WsAttachment{.filename = "v"})},
        EventCase{"waveform_invalid", "messenger-message",
                  R"({"attachment":{"filename":"v","size":3,"waveform":"AAE"}})",
                  with_attachment(WsAttachment{.filename = "v", .size = 3})},
        EventCase{"message_array", "messenger-message", R"([1,"2",3,"Anna"])",
                  chat(1, 2, 3, "Anna", "", "", "")},
        EventCase{"message_array_too_long", "messenger-message", "[1,2,3,4,5,6,7,8,9]",
                  std::nullopt},
        EventCase{"message_null", "messenger-message", "null", std::nullopt},
        EventCase{"message_number", "messenger-message", "5", std::nullopt},
        EventCase{"unknown_keys_ignored", "messenger-message",
                  R"({"extra":{"nested":[1,{"x":null}]},"message_id":2})",
                  chat(0, 2, 0, "", "", "", "")},
        EventCase{"read_time_null", "messenger-read", R"({"last_read_at":null})", std::nullopt},
        EventCase{"read_time_absent", "messenger-read", R"({"user_id":5})",
                  WsEvent::Read{{0, 5, ""}}},
        EventCase{"delivered_time_number", "messenger-delivered", R"({"delivered_at":5})",
                  std::nullopt},
        EventCase{"typing_name_number", "messenger-typing", R"({"user_name":7})", std::nullopt},
        EventCase{"pin_action_null", "messenger-message-pin", R"({"action":null})", std::nullopt},
        EventCase{"reaction_without_emoji", "messenger-reaction", R"({"action":"add"})",
                  WsEvent::Reaction{{0, 0, 0, "", "", "add"}}},
        EventCase{"reaction_emoji_null", "messenger-reaction", R"({"emoji":null})", std::nullopt},
        EventCase{"reaction_array_too_long", "messenger-reaction", "[1,2,3,\"a\",\"b\",\"c\",7]",
                  std::nullopt},
        EventCase{"edit_body_null", "messenger-message-edit", R"({"body":null})",
                  WsEvent::MessageEdited{{}}},
        EventCase{"edit_body_number", "messenger-message-edit", R"({"body":12})", std::nullopt},
        EventCase{"edit_caption_edit_TRUE", "messenger-message-edit", R"({"caption_edit":"TRUE"})",
                  WsEvent::MessageEdited{{0, 0, 0, std::nullopt, std::nullopt, true}}},
        EventCase{"edit_caption_edit_1", "messenger-message-edit", R"({"caption_edit":"1"})",
                  WsEvent::MessageEdited{{0, 0, 0, std::nullopt, std::nullopt, true}}},
        EventCase{"edit_caption_edit_no", "messenger-message-edit", R"({"caption_edit":"no"})",
                  WsEvent::MessageEdited{{0, 0, 0, std::nullopt, std::nullopt, false}}},
        EventCase{"edit_caption_edit_empty", "messenger-message-edit", R"({"caption_edit":""})",
                  WsEvent::MessageEdited{{}}},
        EventCase{"edit_array_four", "messenger-message-edit", R"([1,2,3,"x"])", std::nullopt},
        EventCase{"edit_array_five", "messenger-message-edit", R"([1,2,3,"x",null])",
                  WsEvent::MessageEdited{{1, 2, 3, "x", std::nullopt, std::nullopt}}},
        EventCase{"delete_array_short", "messenger-message-delete", R"([5,"9"])",
                  WsEvent::MessageDeleted{{5, 9, 0}}},
        EventCase{"delete_array_long", "messenger-message-delete", "[1,2,3,4]", std::nullopt},
        EventCase{"thread_reply_null", "messenger-thread-reply", "null", std::nullopt},
        EventCase{"e2e_text_ids", "messenger-e2e-message",
                  R"({"recipient_account_id":" 11 ","sender_account_id":"x"})",
                  WsEvent::E2eMessage{{11, 0, 0}}}),
    [](const auto& param) { return std::string(param.param.name); });

// How strict a field is depends on the field, not on its JSON type. A user_name or role that is
// null drops the event, while an absent one is empty. A deletion reason of 42 becomes "42", and
// null or an object leaves it unset. The user_ids list skips what is no number, so ["3",4,"drei"]
// gives 3 and 4, whereas one number inside changes drops the whole update. An update in array form
// must reach its fourth element, an activity its third.
INSTANTIATE_TEST_SUITE_P(
    ConversationPayloads, DecodeEvent,
    testing::Values(
        EventCase{"left_without_name", "messenger-participant-left", R"({"user_id":5})",
                  WsEvent::ParticipantLeft{{0, 5, ""}}},
        EventCase{"left_name_null", "messenger-participant-left", R"({"user_name":null})",
                  std::nullopt},
        EventCase{"role_null", "messenger-role-changed", R"({"role":null})", std::nullopt},
        EventCase{"role_number", "messenger-role-changed", R"({"role":1})", std::nullopt},
        EventCase{"role_absent", "messenger-role-changed", R"({"user_id":5})",
                  WsEvent::RoleChanged{{0, 5, "", 0}}},
        EventCase{"delete_reason_number", "messenger-conversation-delete", R"({"reason":42})",
                  WsEvent::ConversationDeleted{{0, 0, "", "42"}}},
        EventCase{"delete_reason_null", "messenger-conversation-delete", R"({"reason":null})",
                  WsEvent::ConversationDeleted{{}}},
        EventCase{"delete_reason_object", "messenger-conversation-delete", R"({"reason":{"a":1}})",
                  WsEvent::ConversationDeleted{{}}},
        EventCase{"revoked_ids_null", "messenger-access-revoked", R"({"user_ids":null})",
                  WsEvent::AccessRevoked{{}}},
        EventCase{"revoked_ids_number", "messenger-access-revoked", R"({"user_ids":5})",
                  WsEvent::AccessRevoked{{}}},
        EventCase{"revoked_ids_mixed", "messenger-access-revoked", R"({"user_ids":["3",4,"drei"]})",
                  WsEvent::AccessRevoked{{{3, 4}, ""}}},
        EventCase{"revoked_reason_null", "messenger-access-revoked", R"({"reason":null})",
                  std::nullopt},
        EventCase{"update_changes_null", "messenger-conversation-update", R"({"changes":null})",
                  std::nullopt},
        EventCase{"update_changes_number_element", "messenger-conversation-update",
                  R"({"changes":["name",1]})", std::nullopt},
        EventCase{"update_change_null", "messenger-conversation-update", R"({"change":null})",
                  WsEvent::ConversationUpdated{{}}},
        EventCase{"update_change_number", "messenger-conversation-update", R"({"change":1})",
                  std::nullopt},
        EventCase{"update_neither", "messenger-conversation-update", R"({"conversation_id":3})",
                  WsEvent::ConversationUpdated{{3, 0, "", std::nullopt, {}}}},
        EventCase{"update_array_three", "messenger-conversation-update", R"([3,5,"Anna"])",
                  std::nullopt},
        EventCase{"update_array_four", "messenger-conversation-update", R"([3,5,"Anna","muted"])",
                  WsEvent::ConversationUpdated{{3, 5, "Anna", "muted", {}}}},
        EventCase{"activity_actor_word", "messenger-activity", R"({"actor_id":"Anna"})",
                  WsEvent::Activity{{}}},
        EventCase{"activity_type_number", "messenger-activity", R"({"activity_type":3})",
                  std::nullopt},
        EventCase{"activity_array_two", "messenger-activity", R"(["reply",5])", std::nullopt},
        EventCase{"activity_array_three", "messenger-activity", R"(["reply",5,null])",
                  WsEvent::Activity{{"reply", 5, std::nullopt, std::nullopt, std::nullopt}}},
        EventCase{"presence_empty", "messenger-user-online", "{}",
                  WsEvent::PresenceChanged{0, true}},
        EventCase{"presence_array", "messenger-user-online", "[17]",
                  WsEvent::PresenceChanged{17, true}},
        EventCase{"presence_null", "messenger-user-online", "null", std::nullopt},
        EventCase{"presence_array_long", "messenger-user-offline", "[1,2]", std::nullopt},
        EventCase{"group_empty", "messenger-channel-updated", "{}", WsEvent::ChannelChanged{0}},
        EventCase{"group_text", "messenger-channel-created", R"("4")", std::nullopt},
        EventCase{"profile_bool", "messenger-user-profile-update", "true", std::nullopt},
        EventCase{"admin_name_null", "messenger-admin-transfer", R"({"user_name":null})",
                  std::nullopt},
        EventCase{"unknown_type", "messenger-unknown", "{}", std::nullopt},
        EventCase{"type_case_differs", "Messenger-Message", "{}", std::nullopt},
        EventCase{"type_prefix_only", "messenger-", "{}", std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

// Goes through the frame parser because decode_event receives an already parsed value, in which a
// repeated key has been settled.
TEST(DecodeEvent, RepeatedKeyInTheFrameGivesTheLastValue) {
  const auto frame = parse_server_frame(
      R"({"events":[{"type":"messenger-user-online","data":{"user_id":1,"user_id":2}}]})");
  const auto* batch = frame.get_if<ServerFrame::Events>();
  // get_if gives null when the frame is of another kind, so the test has to stop here before batch
  // is used.
  ASSERT_NE(batch, nullptr);
  ASSERT_EQ(batch->events.size(), 1u);
  // The extra parentheses keep the comma inside the braces from being read as a separator of macro
  // arguments.
  EXPECT_EQ(batch->events[0], (WsEvent{WsEvent::PresenceChanged{2, true}}));
}

// The loop feeds each listed type an empty object, so it also proves that no type has a required
// field. The 24 strings lead to 20 alternatives: online and offline share PresenceChanged, and
// four channel types share ChannelChanged. A new type must be added to the count here and deserves
// a row in the table of full payloads.
TEST(DecodeEvent, KnowsExactlyTheTwentyFourTypes) {
  EXPECT_EQ(known_event_types().size(), 24u);
  for (const auto type : known_event_types()) {
    EXPECT_TRUE(decode_event(type, Json::object()).has_value()) << type;
  }
}

// The index is part of the contract. Connected and Disconnected come first and are not produced by
// any type string in the tables; the decoded alternatives follow from 2 to 21. Inserting one in
// the middle shifts the rest: a new one right after Activity would move PresenceChanged from 12 to
// 13 and fail here. Only some positions are sampled, so swapping two neighbours that are not
// listed would go unnoticed.
TEST(WsEventOrder, AlternativesKeepTheirPositions) {
  EXPECT_EQ(WsEvent{WsEvent::Connected{}}.index(), 0u);
  EXPECT_EQ(WsEvent{WsEvent::Disconnected{}}.index(), 1u);
  EXPECT_EQ(WsEvent{WsEvent::Message{}}.index(), 2u);
  EXPECT_EQ(WsEvent{WsEvent::Activity{}}.index(), 9u);
  EXPECT_EQ(WsEvent{WsEvent::PresenceChanged{}}.index(), 12u);
  EXPECT_EQ(WsEvent{WsEvent::Delivered{}}.index(), 14u);
  EXPECT_EQ(WsEvent{WsEvent::AdminTransferred{}}.index(), 21u);
}

// ---- frames ----

// The largest frames are built when their case runs: the program evaluates
// every case table at start, and it starts once per suite.
struct FrameCase {
  const char* name;
  // Ignored when build_text is set, so the rows with generated frames leave it empty.
  std::string text;
  ServerFrame expected;
  // A plain function pointer, so the lambdas in the table must not capture anything; their sizes
  // come from constants.
  std::string (*build_text)() = nullptr;
};

// Prints the name only, which also keeps long frame texts out of the test output.
std::ostream& operator<<(std::ostream& out, const FrameCase& c) { return out << c.name; }

class ParseFrame : public testing::TestWithParam<FrameCase> {};

TEST_P(ParseFrame, ClassifiesTheFrame) {
  const auto& c = GetParam();
  // A generated frame is a temporary that lives until the end of this full expression, so a large
  // text is released before the next case runs.
  EXPECT_EQ(parse_server_frame(c.build_text ? c.build_text() : c.text), c.expected);
}

// A welcome carries a plain number, so a seq that is absent or unreadable is expected as 0.
// Negative values are kept.
ServerFrame welcome(std::int64_t seq) { return {ServerFrame::Welcome{seq}}; }
// A batch keeps seq optional: absent or unreadable gives none, which stays distinct from a real 0.
// "12" is still read as 12.
ServerFrame events(std::optional<std::int64_t> seq, std::vector<WsEvent> list = {}) {
  return {ServerFrame::Events{seq, std::move(list)}};
}
// The single result for whatever is neither a welcome nor a batch: broken JSON, a top level that
// is no object, events that are no array, and frames over a limit.
const ServerFrame kOther{ServerFrame::Other{}};

// A batch frame whose deepest value sits at `depth`, the frame itself at 1.
std::string nested_batch(std::size_t depth, bool objects = false) {
  std::string open;
  std::string close;
  // Starts at 1 because the frame's own braces are the first level. A depth of 3 adds two wrappers
  // and gives "pad":[[0]], with the object on level 1 and the arrays on levels 2 and 3. With
  // objects set, the wrappers are {"x": ... } instead, so that both kinds of container are held to
  // the limit.
  for (std::size_t level = 1; level < depth; ++level) {
    open += objects ? R"({"x":)" : "[";
    close += objects ? "}" : "]";
  }
  return R"({"seq":1,"events":[],"pad":)" + open + "0" + close + "}";
}

// A batch frame of exactly `values` JSON values, most of them empty arrays.
std::string wide_batch(std::size_t values) {
  std::string pad;
  // Starts at 4 because the frame object, the number 1, the empty events array and the pad array
  // already count as four values; keys do not count. For 6 values the loop adds "[],[]". The first
  // element goes without a comma. Fewer than four values cannot be built, and such a request still
  // yields four.
  for (std::size_t i = 4; i < values; ++i) pad += i == 4 ? "[]" : ",[]";
  return R"({"seq":1,"events":[],"pad":[)" + pad + "]}";
}

// A batch of `count` typing events, four values each.
std::string typing_batch(std::size_t count) {
  // The four values of an event are the event object, the type string, the data object and the id.
  // With the frame object and the events array the total is 4 * count + 2, so kFrameValueLimit / 4
  // events already pass a limit that is divisible by four. This shows that ordinary, well-formed
  // events count towards the limit like any padding.
  std::string text = R"({"events":[)";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += R"({"type":"messenger-typing","data":{"conversation_id":1}})";
  }
  return text + "]}";
}

// A type of exactly "welcome" wins even when events are present; with any other type the events
// array alone makes a batch. Elements that cannot be decoded are skipped and the rest keep their
// order, repeats included: two channel events for group 8 both remain. Only white space may follow
// the JSON text, and invalid UTF-8 spoils the frame even in a key nobody reads. Both limits are
// tested as pairs, the last accepted size and the first refused one.
INSTANTIATE_TEST_SUITE_P(
    Frames, ParseFrame,
    testing::Values(
        FrameCase{"welcome", R"({"type":"welcome","seq":42})", welcome(42)},
        FrameCase{"welcome_without_seq", R"({"type":"welcome"})", welcome(0)},
        FrameCase{"welcome_seq_string", R"({"type":"welcome","seq":"15"})", welcome(15)},
        FrameCase{"welcome_seq_unreadable", R"({"type":"welcome","seq":"x"})", welcome(0)},
        FrameCase{"welcome_seq_negative", R"({"seq":-3,"type":"welcome"})", welcome(-3)},
        FrameCase{"welcome_with_events", R"({"type":"welcome","seq":1,"events":[
                    {"type":"messenger-user-online","data":{"user_id":1}}]})",
                  welcome(1)},
        FrameCase{"welcome_capital", R"({"type":"Welcome","seq":1})", kOther},
        FrameCase{"welcome_type_not_string", R"({"type":["welcome"],"seq":1})", kOther},
        FrameCase{"events_empty", R"({"events":[],"seq":3})", events(3)},
        FrameCase{"events_seq_string", R"({"events":[],"seq":"12"})", events(12)},
        FrameCase{"events_seq_absent", R"({"events":[]})", events(std::nullopt)},
        FrameCase{"events_seq_unreadable", R"({"events":[],"seq":true})", events(std::nullopt)},
        FrameCase{"events_frame_type_ignored", R"({"type":"batch","events":[],"seq":1})",
                  events(1)},
        FrameCase{"events_not_array", R"({"events":{},"seq":1})", kOther},
        FrameCase{"events_null", R"({"events":null})", kOther},
        FrameCase{"no_events", R"({"seq":1})", kOther},
        FrameCase{
            "middle_unknown", R"({"seq":9,"events":[
                    {"type":"messenger-user-online","data":{"user_id":1}},
                    {"type":"messenger-nope","data":{}},
                    {"type":"messenger-user-offline","data":{"user_id":3}}]})",
            events(9, {WsEvent::PresenceChanged{1, true}, WsEvent::PresenceChanged{3, false}})},
        FrameCase{"dropped_elements", R"({"events":[
                    5, "x", null, [],
                    {"type":"messenger-user-online"},
                    {"data":{"user_id":1}},
                    {"type":7,"data":{}},
                    {"type":"messenger-user-online","data":null},
                    {"type":"messenger-typing","data":{"user_name":null}},
                    {"type":"messenger-channels-enabled","data":{"group_id":8}},
                    {"type":"messenger-channel-deleted","data":{"group_id":8}}]})",
                  events(std::nullopt, {WsEvent::ChannelChanged{8}, WsEvent::ChannelChanged{8}})},
        FrameCase{"not_json", "hello", kOther}, FrameCase{"empty", "", kOther},
        FrameCase{"array", "[1,2]", kOther}, FrameCase{"string", R"("welcome")", kOther},
        FrameCase{"trailing_object", R"({"type":"welcome","seq":1}{"type":"welcome"})", kOther},
        FrameCase{"trailing_garbage", R"({"events":[]} x)", kOther},
        FrameCase{"trailing_space", "{\"events\":[]}  \n", events(std::nullopt)},
        FrameCase{"invalid_utf8", "{\"type\":\"welcome\",\"x\":\"\xff\"}", kOther},
        FrameCase{"truncated", R"({"events":[{"type":"messenger-message","data":{)", kOther},
        FrameCase{
            "nested_to_the_limit", {}, events(1), [] { return nested_batch(kFrameDepthLimit); }},
        FrameCase{
            "nested_past_the_limit", {}, kOther, [] { return nested_batch(kFrameDepthLimit + 1); }},
        FrameCase{"nested_objects_past_the_limit",
                  {},
                  kOther,
                  [] { return nested_batch(kFrameDepthLimit + 1, true); }},
        // Each level would cost a heap allocation: half a million of them must
        // not be built at all.
        FrameCase{"nested_half_a_million", {}, kOther, [] { return nested_batch(500000); }},
        // Wide rather than deep: bounded by the count of values.
        FrameCase{"wide_to_the_limit", {}, events(1), [] { return wide_batch(kFrameValueLimit); }},
        FrameCase{
            "wide_past_the_limit", {}, kOther, [] { return wide_batch(kFrameValueLimit + 1); }},
        FrameCase{"typing_events_past_the_limit",
                  {},
                  kOther,
                  [] { return typing_batch(kFrameValueLimit / 4); }}),
    [](const auto& param) { return std::string(param.param.name); });

// ---- change_list ----

struct ChangeListCase {
  // The two inputs are copied into a fresh update; the expected views point at string literals,
  // which live as long as the program.
  std::vector<std::string> changes;
  std::optional<std::string> change;
  std::vector<std::string_view> expected;
};

// The changes come first, in their order and untouched, with repeats and empty strings kept. The
// single change is appended only if it is set, not empty and not yet in the list: "name" after
// {"name", "avatar"} adds nothing, "avatar" after {"name"} is added. The comparison is
// case-sensitive, so "Name" and "name" both stay.
TEST(ChangeList, MergesChangesAndChange) {
  const std::vector<ChangeListCase> cases{
      {{"name", "avatar"}, "name", {"name", "avatar"}},
      {{}, "muted", {"muted"}},
      {{"name"}, "", {"name"}},
      {{"name", "name", ""}, std::nullopt, {"name", "name", ""}},
      {{"name"}, "avatar", {"name", "avatar"}},
      {{"Name"}, "name", {"Name", "name"}},
      {{}, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    // Built anew for each row, so nothing carries over from the row before.
    WsConversationUpdate update;
    update.changes = c.changes;
    update.change = c.change;
    // A failed row does not end the loop, so one run reports all rows that differ.
    EXPECT_EQ(update.change_list(), c.expected);
  }
}

}  // namespace
}  // namespace ws_events_test
