/*
 * Checks how activity and scheduled-message records are read from JSON and how a staged attachment
 * is written back. Tables pair a JSON text with either the expected record or no record and the
 * exact error text, and a macro below each table turns it into a test suite. Expected records set
 * just the fields a case is about, so the comparison also proves that the others kept their
 * defaults. Namespace-scope objects are initialised from top to bottom, so a table has to stand
 * above its suite. The last tests decode an attachment, write it and compare the bytes.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "api/responses/activity_responses.hpp"
#include "api/responses/scheduled_responses.hpp"
#include "core/wire_case.hpp"
#include "models/activity.hpp"
#include "models/scheduled.hpp"

namespace activity_models_test {
namespace {

using tavrin_core::api::responses::ActivityMarkReadResponse;
using tavrin_core::api::responses::ScheduleCancelResponse;
using tavrin_core::api::responses::ScheduledMessageResponse;
using tavrin_core::api::responses::ScheduledMessagesResponse;
using tavrin_core::api::responses::ScheduleUploadFinalizeResponse;
using tavrin_core::models::Activity;
using tavrin_core::models::ActivityResponse;
using tavrin_core::models::Attachment;
using tavrin_core::models::Mention;
using tavrin_core::models::MessageType;
using tavrin_core::models::ScheduledMessage;
using tavrin_core::models::StagedAttachment;
using tavrin_test::WireCase;

// The record behind both the full object case and the array case with thirteen elements, kept in
// one place so that the two forms are held to the same result.
Activity mention() {
  // Designated initialisers must follow the order of declaration, and that is also the order in
  // which the array form lists its values.
  return Activity{.id = 12,
                  .type = "mention",
                  .actor_id = 3,
                  .actor_name = "Clara",
                  .actor_avatar = "a/3.png",
                  .message_id = 99,
                  .message_body = "@anna schau mal",
                  .message_created_at = "2024-05-01 10:00:00",
                  .conversation_id = 7,
                  .conv_type = "group",
                  .conv_name = "Team",
                  .channel_name = std::nullopt,
                  .read_at = std::nullopt,
                  .created_at = "2024-05-01 10:00:01"};
}

// Builds a default record with only read_at set, to tell an unread entry (no value) from one whose
// read_at is an empty text.
Activity with_read_at(std::optional<std::string> read_at) {
  Activity activity;
  activity.read_at = std::move(read_at);
  return activity;
}

// Ids are lenient: unreadable ones become 0 and 1.5 becomes 1. Texts are strict: a number fails,
// and null passes only where the field is optional. In the array form some fields have no default,
// and the length in the message is the position of the first such field that is missing. An empty
// array thus reports 4, the place of actor_avatar, and five elements report 6, the place of
// message_body. Objects may leave out the same fields freely.
const std::vector<WireCase<Activity>> kActivityCases = {
    {"FullObject",
     R"({"id":12,"type":"mention","actor_id":"3","actor_name":"Clara","actor_avatar":"a/3.png",
         "message_id":"99","message_body":"@anna schau mal",
         "message_created_at":"2024-05-01 10:00:00","conversation_id":7,"conv_type":"group",
         "conv_name":"Team","channel_name":null,"read_at":null,
         "created_at":"2024-05-01 10:00:01","extra":[1]})",
     mention()},
    {"EmptyObject", "{}", Activity{}},
    {"UnreadableIdsAreZero", R"({"id":"x","actor_id":null,"message_id":{},"conversation_id":1.5})",
     Activity{.conversation_id = 1}},
    {"ReadAtNullIsUnread", R"({"read_at":null})", with_read_at(std::nullopt)},
    {"ReadAtEmptyTextStays", R"({"read_at":""})", with_read_at("")},
    {"MessageBodyNull", R"({"message_body":null})", Activity{}},
    {"ChannelNameNumberFails", R"({"channel_name":7})", std::nullopt,
     "invalid type: integer `7`, expected a string"},
    {"TypeNullFails", R"({"type":null})", std::nullopt, "invalid type: null, expected a string"},
    {"ActorNameNumberFails", R"({"actor_name":5})", std::nullopt,
     "invalid type: integer `5`, expected a string"},
    {"CreatedAtNullFails", R"({"created_at":null})", std::nullopt,
     "invalid type: null, expected a string"},
    {"EmptyArrayNeedsAvatar", "[]", std::nullopt,
     "invalid length 4, expected struct Activity with 14 elements"},
    {"FiveElementsNeedBody", R"([1,"reply",2,"Ben",null])", std::nullopt,
     "invalid length 6, expected struct Activity with 14 elements"},
    {"ThirteenElementsDecode", R"([12,"mention",3,"Clara","a/3.png",99,"@anna schau mal",
        "2024-05-01 10:00:00",7,"group","Team",null,null])",
     [] {
       // Only the fourteenth value, created_at, is missing from the array. It falls back to an
       // empty text, so thirteen elements are enough.
       auto a = mention();
       a.created_at = "";
       return a;
     }()},
    {"FifteenElementsFail", R"([1,"t",2,"n",null,3,null,null,4,null,null,null,null,"c",0])",
     std::nullopt, "invalid length 15, expected fewer elements in array"},
    {"StringIsNotARecord", R"("x")", std::nullopt,
     "invalid type: string \"x\", expected struct Activity"},
};
TAVRIN_WIRE_SUITE(ActivityDecoding, Activity, kActivityCases);

// The flag and the counter accept text ("1", "true", "12") and fall back to false and 0. The list
// is strict: it may be absent, but null fails, and one bad entry fails the page, so a caller never
// gets a page with silent gaps.
const std::vector<WireCase<ActivityResponse>> kActivityResponseCases = {
    {"Page",
     R"({"activities":[{"id":1,"type":"reply"},{"id":"2"}],"has_more":"1","unread_count":"12"})",
     ActivityResponse{{Activity{.id = 1, .type = "reply"}, Activity{.id = 2}}, true, 12}},
    {"EmptyObject", "{}", ActivityResponse{}},
    {"EmptyArray", "[]", ActivityResponse{}},
    {"ArrayForm", R"([[],"true",3])", ActivityResponse{{}, true, 3}},
    {"FlagsLenient", R"({"has_more":"no","unread_count":null})", ActivityResponse{}},
    {"ActivitiesNullFails", R"({"activities":null})", std::nullopt,
     "invalid type: null, expected a sequence"},
    {"OneBadEntryFailsPage",
     R"({"activities":[{"id":1},{"id":2,"channel_name":7}],"unread_count":1})", std::nullopt,
     "invalid type: integer `7`, expected a string"},
    {"NumberIsNotARecord", "5", std::nullopt,
     "invalid type: integer `5`, expected struct ActivityResponse"},
};
TAVRIN_WIRE_SUITE(ActivityResponseDecoding, ActivityResponse, kActivityResponseCases);

// Spaces around a number are tolerated, so " 4 " gives 4. An empty array counts as an empty
// record, yet null does not, and a second element is too many for a record with one field.
const std::vector<WireCase<ActivityMarkReadResponse>> kMarkReadCases = {
    {"Number", R"({"unread_count":4})", ActivityMarkReadResponse{4}},
    {"Text", R"({"unread_count":" 4 "})", ActivityMarkReadResponse{4}},
    {"EmptyObject", "{}", ActivityMarkReadResponse{}},
    {"EmptyArray", "[]", ActivityMarkReadResponse{}},
    {"OneElement", R"(["9"])", ActivityMarkReadResponse{9}},
    {"TwoElementsFail", "[1,2]", std::nullopt,
     "invalid length 2, expected fewer elements in array"},
    {"NullIsNotARecord", "null", std::nullopt,
     "invalid type: null, expected struct ActivityMarkReadResponse"},
};
TAVRIN_WIRE_SUITE(ActivityMarkReadDecoding, ActivityMarkReadResponse, kMarkReadCases);

// The record expected from the full case, whose JSON writes several numbers as text. A match
// therefore shows that "21", "2048" and "1767225600" are read as numbers.
ScheduledMessage planned() {
  Attachment photo;
  photo.id = 4;
  photo.filename = "f.jpg";
  photo.mime_type = "image/jpeg";
  photo.size = 2048;
  // Bytes, because reading a stored attachment decodes its base64 text "AAEC". The staged
  // attachment further down keeps the same text as it is.
  photo.waveform = std::vector<std::uint8_t>{0, 1, 2};
  return ScheduledMessage{.id = 21,
                          .conversation_id = 7,
                          .user_id = 1,
                          .type = MessageType::File,
                          .body = "Guten Morgen",
                          .reply_to_id = 5,
                          .mentions = {Mention{.user_id = 2, .name = "Ben", .type = "user"}},
                          .attachments = {photo},
                          .scheduled_at = 1767225600,
                          .status = "pending",
                          .sent_message_id = std::nullopt,
                          .created_at = "2024-05-01 10:00:00"};
}

// Changes nothing but the type, so the type cases also check that no other field is touched.
ScheduledMessage with_type(MessageType type) {
  ScheduledMessage message;
  message.type = type;
  return message;
}

// Unlike an activity, this record decodes from an empty array, as each field has a default. A type
// the client doesn't know becomes Unknown instead of failing, which keeps messages of newer kinds
// readable, but a null type is an error. Null is accepted for mentions and attachments and means
// an empty list; a text in their place is not. The record has twelve fields, so the thirteenth
// element in the last case is refused.
const std::vector<WireCase<ScheduledMessage>> kScheduledCases = {
    {"FullLenient",
     R"({"id":"21","conversation_id":7,"user_id":"1","type":"file","body":"Guten Morgen",
         "reply_to_id":"5","mentions":[{"user_id":"2","name":"Ben","type":"user"}],
         "attachments":[{"id":4,"filename":"f.jpg","mime_type":"image/jpeg","size":"2048",
                         "thumb_filename":null,"file_url":null,"thumb_url":null,"caption":null,
                         "waveform":"AAEC"}],
         "scheduled_at":"1767225600","status":"pending","sent_message_id":null,
         "created_at":"2024-05-01 10:00:00"})",
     planned()},
    {"EmptyObject", "{}", ScheduledMessage{}},
    {"EmptyArray", "[]", ScheduledMessage{}},
    {"ArrayPrefix", R"([1,2,3,"text"])",
     [] {
       // The fourth element sets the type; the eight fields after it are not in the array and keep
       // their defaults.
       auto m = with_type(MessageType::Text);
       m.id = 1;
       m.conversation_id = 2;
       m.user_id = 3;
       return m;
     }()},
    {"TypeVoiceIsUnknown", R"({"type":"voice"})", with_type(MessageType::Unknown)},
    {"TypeSystem", R"({"type":"system"})", with_type(MessageType::System)},
    {"TypeNullFails", R"({"type":null})", std::nullopt,
     "invalid type: null, expected string or map"},
    {"MentionsNullIsEmpty", R"({"mentions":null,"attachments":null})", ScheduledMessage{}},
    {"AttachmentsTextFails", R"({"attachments":"x"})", std::nullopt,
     "invalid type: string \"x\", expected a sequence"},
    {"BadAttachmentFails", R"({"attachments":[{"filename":1}]})", std::nullopt,
     "invalid type: integer `1`, expected a string"},
    {"LenientNumbers", R"({"scheduled_at":"abc","reply_to_id":"","sent_message_id":"77"})",
     [] {
       // Only the readable number arrives: "abc" leaves scheduled_at at its default and the empty
       // text leaves reply_to_id unset, both without an error.
       ScheduledMessage m;
       m.sent_message_id = 77;
       return m;
     }()},
    {"StatusNullFails", R"({"status":null})", std::nullopt,
     "invalid type: null, expected a string"},
    {"BodyNumberFails", R"({"body":1})", std::nullopt,
     "invalid type: integer `1`, expected a string"},
    {"BodyNull", R"({"body":null})", ScheduledMessage{}},
    {"TooLong", "[0,0,0,\"text\",null,null,null,null,0,\"\",null,\"\",0]", std::nullopt,
     "invalid length 13, expected fewer elements in array"},
};
TAVRIN_WIRE_SUITE(ScheduledMessageDecoding, ScheduledMessage, kScheduledCases);

// The file name is the one required field. It comes first, so an empty array reports length 0 and
// ["a"] is already a complete record. An empty text for height reads as unset, and size accepts
// "5120". The waveform is not checked when read: even text that isn't base64 is kept as it came,
// so a reader of this field can't rely on its being decodable.
const std::vector<WireCase<StagedAttachment>> kStagedCases = {
    {"Full",
     R"({"filename":"s/1.ogg","original_name":"Sprachnachricht.ogg","caption":"hör mal",
         "thumb_filename":null,"mime_type":"audio/ogg","size":"5120","width":null,"height":"",
         "waveform_b64":"AAEC"})",
     StagedAttachment{"s/1.ogg", "Sprachnachricht.ogg", "hör mal", std::nullopt, "audio/ogg", 5120,
                      std::nullopt, std::nullopt, "AAEC"}},
    {"OnlyFilename", R"({"filename":"s/2"})", StagedAttachment{.filename = "s/2"}},
    {"WaveformKeptAsText", R"({"filename":"a","waveform_b64":"not base64!"})",
     StagedAttachment{.filename = "a", .waveform_b64 = "not base64!"}},
    {"EmptyObjectFails", "{}", std::nullopt, "missing field `filename`"},
    {"EmptyArrayFails", "[]", std::nullopt,
     "invalid length 0, expected struct StagedAttachment with 9 elements"},
    {"ArrayFilenameOnly", R"(["a"])", StagedAttachment{.filename = "a"}},
    {"FilenameNullFails", R"({"filename":null})", std::nullopt,
     "invalid type: null, expected a string"},
    {"MimeTypeNullFails", R"({"filename":"a","mime_type":null})", std::nullopt,
     "invalid type: null, expected a string"},
    {"CaptionNumberFails", R"({"filename":"a","caption":3})", std::nullopt,
     "invalid type: integer `3`, expected a string"},
};
TAVRIN_WIRE_SUITE(StagedAttachmentDecoding, StagedAttachment, kStagedCases);

// A missing list is an empty one, but null is an error here, unlike the null mentions and
// attachments inside a single message. One bad entry fails the whole list.
const std::vector<WireCase<ScheduledMessagesResponse>> kScheduledListCases = {
    {"List", R"({"scheduled":[{"id":1},{"id":"2"}]})",
     ScheduledMessagesResponse{{ScheduledMessage{.id = 1}, ScheduledMessage{.id = 2}}}},
    {"EmptyObject", "{}", ScheduledMessagesResponse{}},
    {"EmptyArray", "[]", ScheduledMessagesResponse{}},
    {"ScheduledNullFails", R"({"scheduled":null})", std::nullopt,
     "invalid type: null, expected a sequence"},
    {"OneBadEntryFailsList", R"({"scheduled":[{"id":1},{"status":false}]})", std::nullopt,
     "invalid type: boolean `false`, expected a string"},
};
TAVRIN_WIRE_SUITE(ScheduledMessagesDecoding, ScheduledMessagesResponse, kScheduledListCases);

// The wrapped message is required, so {} fails here, whereas an empty message inside the wrapper
// would decode. Null is no substitute for it either.
const std::vector<WireCase<ScheduledMessageResponse>> kScheduledOneCases = {
    {"One", R"({"scheduled":{"id":3,"status":"pending"}})",
     ScheduledMessageResponse{ScheduledMessage{.id = 3, .status = "pending"}}},
    {"EmptyObjectFails", "{}", std::nullopt, "missing field `scheduled`"},
    {"EmptyArrayFails", "[]", std::nullopt,
     "invalid length 0, expected struct ScheduledMessageResponse with 1 element"},
    {"NullFails", R"({"scheduled":null})", std::nullopt,
     "invalid type: null, expected struct ScheduledMessage"},
};
TAVRIN_WIRE_SUITE(ScheduledMessageResponseDecoding, ScheduledMessageResponse, kScheduledOneCases);

// Leniency covers the flag and not the record around it: "false", 1 and null are all readable as
// the flag, while a bare text in place of the record fails.
const std::vector<WireCase<ScheduleCancelResponse>> kCancelCases = {
    {"True", R"({"canceled":true})", ScheduleCancelResponse{true}},
    {"FalseText", R"({"canceled":"false"})", ScheduleCancelResponse{false}},
    {"One", R"({"canceled":1})", ScheduleCancelResponse{true}},
    {"Null", R"({"canceled":null})", ScheduleCancelResponse{}},
    {"EmptyObject", "{}", ScheduleCancelResponse{}},
    {"EmptyArray", "[]", ScheduleCancelResponse{}},
    {"TwoElementsFail", "[true,1]", std::nullopt,
     "invalid length 2, expected fewer elements in array"},
    {"TextIsNotARecord", R"("ok")", std::nullopt,
     "invalid type: string \"ok\", expected struct ScheduleCancelResponse"},
};
TAVRIN_WIRE_SUITE(ScheduleCancelDecoding, ScheduleCancelResponse, kCancelCases);

// Two levels can fail: without the attachment the outer field is named, and with an empty
// attachment the message names the inner filename but not the path that leads to it.
const std::vector<WireCase<ScheduleUploadFinalizeResponse>> kFinalizeCases = {
    {"Attachment", R"({"attachment":{"filename":"s/9","size":9}})",
     ScheduleUploadFinalizeResponse{StagedAttachment{.filename = "s/9", .size = 9}}},
    {"EmptyObjectFails", "{}", std::nullopt, "missing field `attachment`"},
    {"EmptyArrayFails", "[]", std::nullopt,
     "invalid length 0, expected struct ScheduleUploadFinalizeResponse with 1 element"},
    {"InnerFilenameMissingFails", R"({"attachment":{}})", std::nullopt, "missing field `filename`"},
};
TAVRIN_WIRE_SUITE(ScheduleUploadFinalizeDecoding, ScheduleUploadFinalizeResponse, kFinalizeCases);

// Starts from received JSON and not from a built record, so a case covers the way an attachment
// really takes: read from one answer, then sent along in a later request.
struct WriteCase {
  const char* name;
  const char* received;  // the attachment as the server sent it
  const char* written;   // what a request carries for it, byte for byte
};

class StagedAttachmentWriting : public testing::TestWithParam<WriteCase> {};

// Compares the dumped text and not parsed values, so the order of keys and the choice between null
// and a left-out key are part of what is checked.
TEST_P(StagedAttachmentWriting, WritesTheRequestForm) {
  const auto& c = GetParam();
  auto decoded = tavrin_core::json::decode_text<StagedAttachment>(c.received);
  // Stops the test here on a failed decode, as the next line takes the value without asking again.
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
  EXPECT_EQ(tavrin_core::models::to_json(decoded.value()).dump(), c.written);
}

// Caption, thumbnail and waveform are left out when unset, while width and height are always
// written, as null if need be. An empty caption is a value and stays. Keys come out sorted
// whatever their order on arrival, and "640" received as text leaves as the number 640.
INSTANTIATE_TEST_SUITE_P(
    Cases, StagedAttachmentWriting,
    testing::Values(
        WriteCase{
            "OnlyFilename", R"({"filename":"s/2"})",
            R"({"filename":"s/2","height":null,"mime_type":"","original_name":"","size":0,"width":null})"},
        WriteCase{
            "NullCaptionLeftOut", R"({"filename":"a","caption":null,"width":"640"})",
            R"({"filename":"a","height":null,"mime_type":"","original_name":"","size":0,"width":640})"},
        WriteCase{
            "EmptyCaptionKept", R"({"filename":"a","caption":""})",
            R"({"caption":"","filename":"a","height":null,"mime_type":"","original_name":"","size":0,"width":null})"},
        WriteCase{
            "Full",
            R"({"filename":"f","original_name":"o","caption":"c","thumb_filename":"t",
                      "mime_type":"m","size":3,"width":1,"height":2,"waveform_b64":"w=="})",
            R"({"caption":"c","filename":"f","height":2,"mime_type":"m","original_name":"o","size":3,"thumb_filename":"t","waveform_b64":"w==","width":1})"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A plain test beside the parameterised ones; those are registered with the prefix Cases/, so the
// shared suite name does not clash.
TEST(StagedAttachmentWriting, RoundTripsUnchanged) {
  // The height is left unset on purpose: it is written as null and must come back as unset, not as
  // 0. The waveform has to survive as the same text, without being decoded and encoded on the way.
  const StagedAttachment original{"f", "o", "c", "t", "m", 3, 640, std::nullopt, "AAEC"};
  auto again =
      tavrin_core::json::decode_value<StagedAttachment>(tavrin_core::models::to_json(original));
  ASSERT_TRUE(again.has_value()) << again.error().message;
  EXPECT_EQ(again.value(), original);
}

}  // namespace
}  // namespace activity_models_test
