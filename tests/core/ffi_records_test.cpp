// Wire records to boundary records: the fields where absent, empty and false
// differ, and lists that must keep their order and length.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ffi/api_errors.hpp"
#include "ffi/record_lists.hpp"
#include "json/record.hpp"

namespace ffi_records_test {
namespace {

using namespace tavrin_core;
using ffi::to_ffi;

// Follows records from JSON text through decode_value and to_ffi, then compares the boundary
// fields the application will read. The helpers wire, message and conversation run that path, so a
// failed check can come from the decoding or from the conversion. The tests dwell on fallbacks,
// where an absent, a null and an empty value can lead to different results. Two tests leave this
// path: one maps API errors straight to boundary errors, and one reads a cloud card from a
// message's context text.
template <class T>
T wire(const char* json_text) {
  // parse throws on malformed JSON, so a typo in a row shows up as an exception and not as a
  // failed decode.
  auto decoded = json::decode_value<T>(nlohmann::json::parse(json_text));
  EXPECT_TRUE(decoded) << json_text;
  return std::move(decoded).value();
}

// Runs a message through both steps, so the tests below see what the application would get.
ffi::FfiMessage message(const char* json_text) { return to_ffi(wire<models::Message>(json_text)); }

TEST(FfiMessageRecord, TrickyFieldsConvertAsTheApplicationReadsThem) {
  struct Case {
    const char* name;
    const char* json;
    std::string kind;
    bool pinned;
    std::int64_t thread_count;
    bool deleted;
  };
  // The kind must match a known word byte for byte: "voice", "Text" and a missing type all become
  // "unknown". Pinning depends on pinned_at being present, not on its content, so "" pins, while
  // pinned_by alone does not. The thread count is read leniently, turning the text "3" into 3.
  const Case cases[] = {
      {"Plain", R"({"id":1,"type":"text","body":"a"})", "text", false, 0, false},
      {"VoiceKindIsUnknown", R"({"id":1,"type":"voice"})", "unknown", false, 0, false},
      {"KindIsCaseSensitive", R"({"id":1,"type":"Text"})", "unknown", false, 0, false},
      {"NoKind", R"({"id":1})", "unknown", false, 0, false},
      {"EmptyPinTimeStillPins", R"({"id":1,"type":"file","pinned_at":""})", "file", true, 0, false},
      {"PinnedByAloneDoesNot", R"({"id":1,"type":"system","pinned_by":4})", "system", false, 0,
       false},
      {"ThreadCount", R"({"id":1,"type":"text","thread_reply_count":"3"})", "text", false, 3,
       false},
      {"DeletedFlag", R"({"id":1,"type":"text","is_deleted":true})", "text", false, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto record = message(c.json);
    EXPECT_EQ(record.kind, c.kind);
    EXPECT_EQ(record.is_pinned, c.pinned);
    EXPECT_EQ(record.thread_count, c.thread_count);
    EXPECT_EQ(record.is_deleted, c.deleted);
  }
}

TEST(FfiMessageRecord, ListsKeepOrderAndAbsentListsBecomeEmpty) {
  EXPECT_TRUE(message(R"({"id":1,"attachments":null})").attachments.empty());
  // The input is deliberately unsorted: emoji b before a, users 3 before 1, attachment 9 before 2.
  // Sorting anywhere on the way would break the checks below.
  const auto record = message(R"({"id":1,"reactions":[{"emoji":"b","users":[3,1]},
      {"emoji":"a","users":[]}],"attachments":[
      {"id":9,"filename":"f9","original_name":"Bild.png","mime_type":"image/png","size":10,
       "thumb_filename":"t9","width":4,"waveform":"AAEC"},
      {"id":2,"filename":"f2"}]})");
  // ASSERT rather than EXPECT, because indexing a shorter list would be undefined behaviour.
  ASSERT_EQ(record.reactions.size(), 2u);
  EXPECT_EQ(record.reactions[0].emoji, "b");
  EXPECT_EQ(record.reactions[0].user_ids, (std::vector<std::int64_t>{3, 1}));
  ASSERT_EQ(record.attachments.size(), 2u);
  EXPECT_EQ(record.attachments[0].id, 9);
  EXPECT_EQ(record.attachments[0].original_name, "Bild.png");
  EXPECT_EQ(record.attachments[0].width, 4);
  // The first attachment gives a width but no height. The missing side stays absent and does not
  // become 0.
  EXPECT_EQ(record.attachments[0].height, std::nullopt);
  // The waveform arrives as Base64 and leaves as raw bytes: "AAEC" is 0, 1, 2.
  EXPECT_EQ(record.attachments[0].waveform, (std::vector<std::uint8_t>{0, 1, 2}));
  EXPECT_EQ(record.attachments[1].id, 2);
}

TEST(FfiActivityRecord, ConversationNameAndUnreadMark) {
  struct Case {
    const char* name;
    const char* json;
    std::string conversation_name;
    bool unread;
  };
  // channel_name is used whenever it is present, so an empty one gives an empty name even though
  // conv_name holds "Gruppe". An entry is unread as long as read_at is absent, and an empty
  // read_at already marks it read.
  const Case cases[] = {
      {"ChannelWins", R"({"channel_name":"Kanal","conv_name":"Gruppe"})", "Kanal", true},
      {"ConversationName", R"({"conv_name":"Gruppe"})", "Gruppe", true},
      {"Neither", R"({})", "", true},
      {"EmptyChannelNameHidesTheOther", R"({"channel_name":"","conv_name":"Gruppe"})", "", true},
      {"AnyReadTimeMarksRead", R"({"read_at":""})", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto record = to_ffi(wire<models::Activity>(c.json));
    EXPECT_EQ(record.conversation_name, c.conversation_name);
    EXPECT_EQ(record.is_unread, c.unread);
  }
  // Unlike a message's kind, an activity's type is passed through unchanged even when it is an
  // unfamiliar word.
  EXPECT_EQ(to_ffi(wire<models::Activity>(R"({"type":"neu"})")).kind, "neu");
}

// Checks variants by position, so reordering the alternatives breaks this test. Positions count
// from 0 while the encoded numbers count from 1: Server is index 5 here and is written as 6.
TEST(FfiApiErrorMapping, EveryCaseKeepsItsPayload) {
  namespace api = net::api_client;
  namespace login = tavrin_login_client;
  EXPECT_EQ(ffi::to_ffi_error(api::Unauthorized{std::nullopt}).value.index(), 0u);
  EXPECT_EQ(ffi::to_ffi_error(api::Forbidden{"nein"}).value.index(), 2u);
  EXPECT_EQ(ffi::to_ffi_error(api::NotFound{std::nullopt}).value.index(), 3u);
  EXPECT_EQ(ffi::to_ffi_error(api::RateLimited{std::nullopt}).value.index(), 4u);
  const auto server = ffi::to_ffi_error(api::Server{"Server-Fehler (500)"});
  ASSERT_EQ(server.value.index(), 5u);
  EXPECT_EQ(std::get<5>(server.value).detail, "Server-Fehler (500)");
  EXPECT_EQ(ffi::to_ffi_error(api::Network{"x"}).value.index(), 6u);
  EXPECT_EQ(ffi::to_ffi_error(api::Decoding{"y"}).value.index(), 7u);

  const login::Approval approval{.id = "0123456789abcdefABCDEF0123456789",
                                 .code = "12345678",
                                 .qr = "",
                                 .number = 7,
                                 .expires_in = 120};
  const auto two_factor =
      ffi::to_ffi_error(api::TwoFactor{"Code nötig", login::ApprovalRequired{approval}});
  // The std::get below throws if another alternative is held, so the index is asserted first.
  ASSERT_EQ(two_factor.value.index(), 1u);
  const auto& payload = std::get<1>(two_factor.value);
  EXPECT_EQ(payload.detail, "Code nötig");
  ASSERT_EQ(payload.state.value.index(), 3u);
  const auto& ffi_approval = std::get<3>(payload.state.value).approval;
  // Display texts are prepared by the mapping: 7 is padded to two digits, the eight-digit code is
  // split into groups of four, and the poll code is "APR" followed by the id.
  EXPECT_EQ(ffi_approval.number_text, "07");
  EXPECT_EQ(ffi_approval.code_grouped, "1234 5678");
  EXPECT_EQ(ffi_approval.poll_code, "APR0123456789abcdefABCDEF0123456789");
  EXPECT_EQ(ffi_approval.expires_in, 120u);

  // The array's order is the expected order of the boundary variants, because the loop compares
  // each position with the mapped index. A new state has to be inserted at its matching place.
  const login::State states[] = {login::Required{true},    login::Invalid{},
                                 login::SetupIncomplete{}, login::ApprovalRequired{approval},
                                 login::ApprovalPending{}, login::ApprovalDenied{},
                                 login::ApprovalExpired{}, login::SetupRequired{},
                                 login::TotpNotAllowed{},  login::Throttled{}};
  for (std::size_t i = 0; i < std::size(states); ++i) {
    const auto mapped = ffi::to_ffi_error(api::TwoFactor{std::nullopt, states[i]});
    EXPECT_EQ(std::get<1>(mapped.value).state.value.index(), i);
  }
  // The loop above compares indices alone, so this checks that the flag inside Required survives
  // the mapping too.
  const auto required = ffi::to_ffi_error(api::TwoFactor{std::nullopt, login::Required{true}});
  EXPECT_TRUE(std::get<0>(std::get<1>(required.value).state.value).approval_available);
}

}  // namespace

namespace {

using tavrin_core::json::decode_value;

// The same two steps as for messages, for a conversation. A decode failure prints the JSON, which
// names the row at fault.
tavrin_core::ffi::FfiConversation conversation(const char* json_text) {
  auto decoded = decode_value<tavrin_core::models::Conversation>(nlohmann::json::parse(json_text));
  EXPECT_TRUE(decoded) << json_text;
  return tavrin_core::ffi::to_ffi(std::move(decoded).value());
}

TEST(FfiConversationRecord, TitleFallsBackFromDisplayNameToNameToChat) {
  // The two names treat emptiness differently. An empty display_name is passed over in favour of
  // name, but an empty name is kept as the title. "Chat" appears when name is absent altogether,
  // not when it is "".
  const std::pair<const char*, const char*> cases[] = {
      {R"({"id":1,"type":"group","display_name":"Anzeige","name":"Name"})", "Anzeige"},
      {R"({"id":1,"type":"group","display_name":"","name":"Name"})", "Name"},
      {R"({"id":1,"type":"group","name":"Name"})", "Name"},
      {R"({"id":1,"type":"group","display_name":"","name":""})", ""},
      {R"({"id":1,"type":"group"})", "Chat"},
  };
  for (const auto& [json_text, title] : cases) {
    EXPECT_EQ(conversation(json_text).title, title) << json_text;
  }
}

TEST(FfiConversationRecord, RightsFollowKindAndRoleByteForByte) {
  struct Case {
    const char* json;
    bool send, manage, remove;
  };
  // Sending is denied to a viewer, except in a direct conversation. Managing participants needs a
  // group and the role admin or moderator, and deleting needs a group admin. Roles match exactly,
  // so "Admin" gets an ordinary member's rights. An admin in a channel, or in a conversation
  // without a type, gains nothing beyond sending.
  const Case cases[] = {
      {R"({"type":"direct","my_role":"viewer"})", true, false, false},
      {R"({"type":"direct","my_role":"admin"})", true, false, false},
      {R"({"type":"group","my_role":"admin"})", true, true, true},
      {R"({"type":"group","my_role":"moderator"})", true, true, false},
      {R"({"type":"group","my_role":"Admin"})", true, false, false},
      {R"({"type":"group","my_role":"member"})", true, false, false},
      {R"({"type":"group"})", true, false, false},
      {R"({"type":"group","my_role":"viewer"})", false, false, false},
      {R"({"type":"channel","my_role":"admin"})", true, false, false},
      {R"({"type":"channel","my_role":"viewer"})", false, false, false},
      {R"({"type":"sonstwas","my_role":"viewer"})", false, false, false},
      {R"({"my_role":"admin"})", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const auto record = conversation(c.json);
    EXPECT_EQ(record.can_send, c.send);
    EXPECT_EQ(record.can_manage_participants, c.manage);
    EXPECT_EQ(record.can_delete_group, c.remove);
  }
  // An unfamiliar type is shown as "unknown". The row above with the same type proves that viewers
  // stay barred from sending there.
  EXPECT_EQ(conversation(R"({"type":"sonstwas"})").kind, "unknown");
}

TEST(FfiConversationRecord, ThreadIdIsTheMasterChannelOfAGroupOnly) {
  // The master channel counts for a group with a positive id: 42 is used, while 0, -3 and an
  // absent one fall back to the conversation's own id 5. channels_enabled=false does not prevent
  // its use. Channels and direct conversations ignore the field even when it is set.
  const std::pair<const char*, std::int64_t> cases[] = {
      {R"({"id":5,"type":"group","master_channel_id":42,"channels_enabled":false})", 42},
      {R"({"id":5,"type":"group","master_channel_id":0})", 5},
      {R"({"id":5,"type":"group","master_channel_id":-3})", 5},
      {R"({"id":5,"type":"group"})", 5},
      {R"({"id":5,"type":"channel","master_channel_id":42})", 5},
      {R"({"id":5,"type":"direct","master_channel_id":42})", 5},
  };
  for (const auto& [json_text, thread_id] : cases) {
    EXPECT_EQ(conversation(json_text).thread_id, thread_id) << json_text;
  }
  // As with messages, a present but empty pinned_at still counts as pinned.
  EXPECT_TRUE(conversation(R"({"id":5,"pinned_at":""})").pinned);
  EXPECT_FALSE(conversation(R"({"id":5})").pinned);
}

}  // namespace

namespace {

TEST(FfiMessageRecord, CloudCardComesFromTheContextOrNotAtAll) {
  using tavrin_core::ffi::cloud_card_of;
  // The context is JSON carried as text, so the function parses it itself. The two adjacent
  // literals form one string.
  const auto shared = cloud_card_of(std::string(
      R"({"kind":"cloud_item","v":1,"item_type":"file","item_id":7,"name":"Plan.pdf",)"
      R"("owner_id":2,"has_thumbnail":true,"share":{"kind":"link","permission":"view"}})"));
  ASSERT_TRUE(shared.has_value());
  EXPECT_EQ(shared->item_id, 7);
  EXPECT_EQ(shared->name, "Plan.pdf");
  EXPECT_TRUE(shared->has_thumbnail);
  EXPECT_EQ(shared->share_kind, "link");
  EXPECT_EQ(shared->permission, "view");
  EXPECT_EQ(shared->expires_at, std::nullopt);

  // Without a share object the card is still valid, and the share texts are empty strings rather
  // than absent. The `v` field is left out here as well and isn't required.
  const auto unshared = cloud_card_of(
      std::string(R"({"kind":"cloud_item","item_type":"folder","item_id":3,"name":"A"})"));
  ASSERT_TRUE(unshared.has_value());
  EXPECT_EQ(unshared->share_kind, "");
  EXPECT_EQ(unshared->permission, "");

  // Contexts that must give no card, without throwing: blank text, text that isn't JSON, another
  // kind, an item id of 0, and a repeated item_id. The last one shows that a doubled key is
  // refused and not settled by taking the later value.
  for (const char* context : {"   ", "kein json", R"({"kind":"poll","item_id":3})",
                              R"({"kind":"cloud_item","item_id":0})",
                              R"({"kind":"cloud_item","item_id":3,"item_id":4})"}) {
    EXPECT_EQ(cloud_card_of(std::string(context)), std::nullopt) << context;
  }
  EXPECT_EQ(cloud_card_of(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace ffi_records_test
