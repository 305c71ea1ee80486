// Decoding of the message records and of the search, read-status, presence and
// link-preview records: one table of small fixtures per record.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "api/responses/message_responses.hpp"
#include "api/responses/search_responses.hpp"
#include "json/record.hpp"
#include "models/message.hpp"
#include "models/online_user.hpp"
#include "models/search_result.hpp"

namespace message_models_test {
namespace {

using namespace tavrin_core::models;
using namespace tavrin_core::api::responses;
using tavrin_core::json::decode_text;

// One row of a record's table. The expected value also decides the branch: if it is set, decoding
// must succeed, and if not, it must fail with the given text.
template <class T>
struct Case {
  // Becomes part of the test's name, so it must consist of letters and digits and be unique within
  // its table.
  const char* name;
  const char* json_text;
  // A record full of defaults still counts as set. Message{} therefore means a successful decoding
  // that changed nothing, which is different from no value.
  std::optional<T> expected;  // none: decoding fails with `error`
  const char* error = "";
};

// Holds the check for all record types. Each record gets its own alias and a one-line TEST_P,
// because the macro builds class names from the fixture's name and can't do that with
// Decoding<Message>.
template <class T>
class Decoding : public testing::TestWithParam<Case<T>> {
 protected:
  void check() {
    // The base class depends on T, so GetParam is found only through this->.
    const auto& c = this->GetParam();
    auto decoded = decode_text<T>(c.json_text);
    if (c.expected) {
      // ASSERT returns from check() only, not from the test that called it. That is enough as long
      // as check() is the last thing the test does.
      ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
      EXPECT_EQ(decoded.value(), *c.expected);
    } else {
      ASSERT_FALSE(decoded.has_value()) << "decoded although it should fail";
      // The whole message must match, so a change in the decoder's wording breaks these tables.
      EXPECT_EQ(decoded.error().message, c.error);
    }
  }
};

// Passed as the last argument of each table, with the record type written out, so that the report
// shows the names from the rows instead of numbers.
template <class T>
std::string case_name(const testing::TestParamInfo<Case<T>>& param_info) {
  return param_info.param.name;
}

// T follows from the expected value here, so a row needs no template argument.
template <class T>
Case<T> ok(const char* name, const char* json_text, T expected) {
  return {name, json_text, std::move(expected)};
}
// T occurs only in the return type and can't be deduced, which is why each failing row has to
// spell it out, as in bad<Message>.
template <class T>
Case<T> bad(const char* name, const char* json_text, const char* error) {
  return {name, json_text, std::nullopt, error};
}

// The other fields keep their defaults, so the comparison also shows that reading the type touched
// nothing else. The small builders below work in the same way.
Message with_type(MessageType type) {
  Message m;
  m.type = type;
  return m;
}

// ---- Message ----

using MessageDecoding = Decoding<Message>;
// Rows with a record decode the text and compare all fields; rows with an error compare the text.
TEST_P(MessageDecoding, FollowsItsFieldTable) { check(); }

// Stands for an input with "42" as id and the number 17 as name: the quoted id becomes a number
// and the name becomes text. The null and the unreadable ids fall back to 0, so they don't show up
// here.
Message lenient_ids() {
  Message m;
  m.id = 42;
  m.user_name = "17";
  return m;
}

// Shared by the object and the array form of the same message, which shows that both spellings
// lead to one record. Several of the numbers are given there as strings, such as "12", "499" and
// "2048".
Message full_message() {
  Message m;
  m.id = 501;
  m.conversation_id = 12;
  m.user_id = 3;
  m.user_name = "Ben Keller";
  m.type = MessageType::File;
  m.body = "Plan für Freitag";
  m.reply_to_id = 499;
  // The values are in the order of the record's array form: id, body, user id, user name.
  m.reply_to = ReplyInfo{499, "Wann?", 1, "Anna Berger"};
  m.forwarded_from = 7;
  // Here the conversation id comes last, and the text "4" in the input gives the number 4.
  m.forwarded_original = ForwardInfo{88, "Original", 5, "Clara", 4};
  m.edited_at = "2024-05-03 10:01:00";
  m.pinned_at = "2024-05-03 10:02:00";
  m.pinned_by = 1;
  m.created_at = "2024-05-03 10:00:00";
  // The input lists the users as 1 and {"id":"2"}; both ways of writing a user end up as a plain
  // id.
  m.reactions = {Reaction{"👍", {1, 2}}};
  // The fields not named here stay absent, and the array form has to give null for them.
  m.attachments = std::vector<Attachment>{Attachment{.id = 9,
                                                     .filename = "f.pdf",
                                                     .original_name = "Plan.pdf",
                                                     .mime_type = "application/pdf",
                                                     .size = 2048}};
  m.is_deleted = false;
  m.thread_id = 501;
  m.thread_reply_count = 2;
  m.thread_last_reply_at = "2024-05-03 11:00:00";
  m.thread_participants = std::vector<ThreadParticipant>{{1, "Anna Berger"}};
  m.mentions = std::vector<Mention>{{1, "Anna", "user"}};
  // The context stays a piece of text even though it contains JSON. A real object in its place is
  // an error.
  m.context = R"({"cloud":{"id":1}})";
  return m;
}

// The flag has three states, and absent is not the same as false: 0 gives false, while null or an
// unreadable value gives absent.
Message deleted(std::optional<bool> flag) {
  Message m;
  m.is_deleted = flag;
  return m;
}

// Keeps an absent list apart from an empty one: null leads to the first, [] to the second.
Message with_attachments(std::optional<std::vector<Attachment>> list) {
  Message m;
  m.attachments = std::move(list);
  return m;
}

// Used for a reply given as an object with just an id and for the same in array form.
Message replying_to(ReplyInfo info) {
  Message m;
  m.reply_to = info;
  return m;
}

// Ids and flags are read leniently, whereas texts and lists reject a wrong type. An unknown type
// name gives Unknown, but a type of the wrong shape fails. In array form a missing element is
// filled in only if it has a default, and the reported length is the index of the first one that
// hasn't. For [] the first seven elements have defaults and reply_to, at index 7, does not, hence
// length 7. With 22 elements only the context is missing, which is allowed; 24 are one too many.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageDecoding,
    testing::Values(
        ok("EmptyObjectGivesDefaults", "{}", Message{}),
        ok("LenientIdsAndName",
           R"({"id":"42","conversation_id":null,"user_id":"abc","user_name":17})", lenient_ids()),
        ok("NullUserNameIsEmpty", R"({"user_name":null})", Message{}),
        bad<Message>("NullBodyFails", R"({"body":null})", "invalid type: null, expected a string"),
        bad<Message>("NumericCreatedAtFails", R"({"created_at":5})",
                     "invalid type: integer `5`, expected a string"),
        ok("TypeFile", R"({"type":"file"})", with_type(MessageType::File)),
        ok("TypeText", R"({"type":"text"})", with_type(MessageType::Text)),
        ok("TypeCapitalisedIsUnknown", R"({"type":"File"})", with_type(MessageType::Unknown)),
        ok("TypeImageIsUnknown", R"({"type":"image"})", with_type(MessageType::Unknown)),
        ok("TypeEmptyIsUnknown", R"({"type":""})", with_type(MessageType::Unknown)),
        ok("TypeUnitMap", R"({"type":{"system":null}})", with_type(MessageType::System)),
        bad<Message>("TypeMapWithValueFails", R"({"type":{"system":1}})",
                     "invalid type: integer `1`, expected unit"),
        bad<Message>("TypeEmptyMapFails", R"({"type":{}})",
                     "invalid value: map, expected map with a single key"),
        bad<Message>("TypeTwoKeyMapFails", R"({"type":{"file":null,"text":null}})",
                     "invalid value: map, expected map with a single key"),
        bad<Message>("TypeNullFails", R"({"type":null})",
                     "invalid type: null, expected string or map"),
        bad<Message>("TypeNumberFails", R"({"type":3})",
                     "invalid type: integer `3`, expected string or map"),
        bad<Message>("NullReactionsFail", R"({"reactions":null})",
                     "invalid type: null, expected a sequence"),
        ok("NullAttachmentsAbsent", R"({"attachments":null})", Message{}),
        ok("EmptyAttachmentsPresent", R"({"attachments":[]})",
           with_attachments(std::vector<Attachment>{})),
        bad<Message>("AttachmentsAsObjectFail", R"({"attachments":{}})",
                     "invalid type: map, expected a sequence"),
        bad<Message>("BadAttachmentFailsMessage", R"({"attachments":[{"id":1},{"filename":3}]})",
                     "invalid type: integer `3`, expected a string"),
        bad<Message>("ScalarAttachmentFails", R"({"attachments":[5]})",
                     "invalid type: integer `5`, expected struct Attachment"),
        ok("DeletedFlagString", R"({"is_deleted":"1"})", deleted(true)),
        ok("DeletedFlagZero", R"({"is_deleted":0})", deleted(false)),
        ok("DeletedFlagNull", R"({"is_deleted":null})", deleted(std::nullopt)),
        ok("DeletedFlagUnreadable", R"({"is_deleted":[]})", deleted(std::nullopt)),
        bad<Message>("EditedAtNumberFails", R"({"edited_at":5})",
                     "invalid type: integer `5`, expected a string"),
        bad<Message>("ContextObjectFails", R"({"context":{}})",
                     "invalid type: map, expected a string"),
        bad<Message>("ReplyToStringFails", R"({"reply_to":"x"})",
                     "invalid type: string \"x\", expected struct ReplyInfo"),
        ok("ReplyToOnlyId", R"({"reply_to":{"id":7}})", replying_to(ReplyInfo{7, "", 0, ""})),
        ok("ReplyToArrayForm", R"({"reply_to":[5]})", replying_to(ReplyInfo{5, "", 0, ""})),
        bad<Message>("ReplyToNullBodyFails", R"({"reply_to":{"body":null}})",
                     "invalid type: null, expected a string"),
        bad<Message>("ForwardNumberFails", R"({"forwarded_original":1})",
                     "invalid type: integer `1`, expected struct ForwardInfo"),
        bad<Message>("ThreadParticipantNullNameFails",
                     R"({"thread_participants":[{"user_id":1,"name":null}]})",
                     "invalid type: null, expected a string"),
        bad<Message>("MentionNullTypeFails", R"({"mentions":[{"user_id":1,"type":null}]})",
                     "invalid type: null, expected a string"),
        ok("UnknownKeysIgnored", R"({"id":"42","user_name":17,"extra":{"body":null},"x":[1]})",
           lenient_ids()),
        ok("DuplicateKeyLastWins", R"({"id":1,"id":"42","user_name":17})", lenient_ids()),
        ok("FullObject", R"({
            "id":501,"conversation_id":"12","user_id":3,"user_name":"Ben Keller","type":"file",
            "body":"Plan für Freitag","reply_to_id":"499",
            "reply_to":{"id":499,"body":"Wann?","user_id":1,"user_name":"Anna Berger"},
            "forwarded_from":7,
            "forwarded_original":{"id":88,"body":"Original","user_id":5,"user_name":"Clara",
                                  "conversation_id":"4"},
            "edited_at":"2024-05-03 10:01:00","pinned_at":"2024-05-03 10:02:00","pinned_by":1,
            "created_at":"2024-05-03 10:00:00",
            "reactions":[{"emoji":"👍","users":[1,{"id":"2"}]}],
            "attachments":[{"id":9,"filename":"f.pdf","original_name":"Plan.pdf",
                            "mime_type":"application/pdf","size":"2048"}],
            "is_deleted":false,"thread_id":501,"thread_reply_count":"2",
            "thread_last_reply_at":"2024-05-03 11:00:00",
            "thread_participants":[{"user_id":1,"name":"Anna Berger"}],
            "mentions":[{"user_id":1,"name":"Anna","type":"user"}],
            "context":"{\"cloud\":{\"id\":1}}"})",
           full_message()),
        ok("FullArrayForm", R"([501,"12",3,"Ben Keller","file","Plan für Freitag","499",
            [499,"Wann?",1,"Anna Berger"],7,[88,"Original",5,"Clara","4"],
            "2024-05-03 10:01:00","2024-05-03 10:02:00",1,"2024-05-03 10:00:00",
            [{"emoji":"👍","users":[1,{"id":"2"}]}],
            [[9,"f.pdf","Plan.pdf",null,"application/pdf","2048",null,null,null,null,null,null,null]],
            false,501,"2",
            "2024-05-03 11:00:00",[[1,"Anna Berger"]],[[1,"Anna","user"]],
            "{\"cloud\":{\"id\":1}}"])",
           full_message()),
        ok("ArrayFormWithoutContext",
           R"([0,0,0,"","unknown","",null,null,null,null,null,null,null,"",[],null,null,null,
               null,null,null,null])",
           Message{}),
        bad<Message>("EmptyArrayTooShort", "[]",
                     "invalid length 7, expected struct Message with 23 elements"),
        bad<Message>("ArrayTooLong",
                     R"([0,0,0,"","unknown","",null,null,null,null,null,null,null,"",[],null,null,
                         null,null,null,null,null,null,1])",
                     "invalid length 24, expected fewer elements in array"),
        bad<Message>("NotARecord", R"("hello")",
                     "invalid type: string \"hello\", expected struct Message")),
    case_name<Message>);

// ---- Reaction (hand-read, never fails) ----

struct ReactionCase {
  // The suite's own name generator copies this text into the test name.
  const char* name;
  const char* json_text;
  // There is no field for an error because every row must decode; bad input shows up as defaults
  // or as a shorter user list.
  Reaction expected;
};

// Needs its own fixture, since the shared one chooses between success and failure, and only
// success is possible here.
class ReactionDecoding : public testing::TestWithParam<ReactionCase> {};

// The check for success comes first, so a decoder that starts to report errors is noticed even
// where the expected reaction is empty.
TEST_P(ReactionDecoding, NeverFailsAndSkipsUnreadableUsers) {
  auto decoded = decode_text<Reaction>(GetParam().json_text);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded.value(), GetParam().expected);
}

// In MixedUsers 1, "2" and {"id":3} give the ids 1, 2 and 3; the entries with an unreadable or
// missing id, true and null are dropped. Repeated ids stay, as 7, 7 shows. The emoji and the users
// are read independently, so a bad one does not cost the other. The array form is not read here,
// unlike with the other records in these tests.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReactionDecoding,
    testing::Values(
        ReactionCase{"MixedUsers",
                     R"({"emoji":"👍","users":[1,"2",{"id":3},{"id":"x"},true,null,{"name":"n"}]})",
                     Reaction{"👍", {1, 2, 3}}},
        ReactionCase{"BareString", R"("👍")", Reaction{}}, ReactionCase{"Null", "null", Reaction{}},
        ReactionCase{"ArrayIsNotRead", R"(["👍",[1]])", Reaction{}},
        ReactionCase{"UsersObject", R"({"emoji":"❤️","users":{"1":1}})",
                     Reaction{"❤️", {}}},
        ReactionCase{"EmojiNumber", R"({"emoji":5,"users":[7,7]})", Reaction{"", {7, 7}}},
        ReactionCase{"UserIdNull", R"({"emoji":"x","users":[{"id":null,"name":"n"},9]})",
                     Reaction{"x", {9}}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// An unreadable user vanishes from its list, but an unreadable reaction leaves a default one
// behind. The four elements therefore give four reactions, and the readable one stays at index 3.
// The plain TEST can share the suite's name, because the table's tests are registered under the
// prefix Cases/.
TEST(ReactionDecoding, OddElementsKeepTheListLength) {
  auto decoded = decode_text<Message>(R"({"reactions":["👍",3,null,{"emoji":"🎉","users":[2]}]})");
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
  // Each {} is a reaction made of defaults, standing for the string, the number and the null.
  const std::vector<Reaction> expected{{}, {}, {}, {"🎉", {2}}};
  EXPECT_EQ(decoded->reactions, expected);
}

// ---- Attachment ----

using AttachmentDecoding = Decoding<Attachment>;
TEST_P(AttachmentDecoding, FollowsItsFieldTable) { check(); }

// Both sizes arrive as strings, "2048" and "640", and the null height stays absent.
Attachment sized() {
  Attachment a;
  a.size = 2048;
  a.width = 640;
  return a;
}

// The duration arrives as the string "7", and the waveform text AAEC decodes to the three bytes 0,
// 1 and 2. The null thumbnail address stays absent.
Attachment voice() {
  Attachment a;
  a.id = 4;
  a.filename = "v.m4a";
  a.original_name = "Sprachnachricht.m4a";
  a.mime_type = "audio/mp4";
  a.size = 12000;
  a.duration = 7;
  a.waveform = std::vector<std::uint8_t>{0, 1, 2};
  a.file_url = "/files/v.m4a";
  return a;
}

// Only three of the thirteen elements differ from the defaults: index 0 is the id, index 3 the
// thumbnail's file name and index 12 the caption. A shift by one position would be noticed.
Attachment picture_array() {
  Attachment a;
  a.id = 5;
  a.thumb_filename = "t.jpg";
  a.caption = "Hafen";
  return a;
}

// A waveform that can't be read is treated as absent, so it does not cost the attachment: AAE is
// one character short of a full Base64 group, and 12 is not a text. A caption of the wrong type
// does fail. In array form [5] breaks off at index 3, the thumbnail's file name, after two
// elements filled by default; with twelve elements the caption at index 12 is the one missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttachmentDecoding,
    testing::Values(
        ok("EmptyObject", "{}", Attachment{}),
        ok("LenientSizes", R"({"size":"2048","width":"640","height":null})", sized()),
        ok("Voice", R"({"id":4,"filename":"v.m4a","original_name":"Sprachnachricht.m4a",
                        "mime_type":"audio/mp4","size":12000,"duration":"7","waveform":"AAEC",
                        "file_url":"/files/v.m4a","thumb_url":null})",
           voice()),
        ok("UnpaddedWaveformIsNone", R"({"waveform":"AAE"})", Attachment{}),
        ok("EmptyWaveformIsNone", R"({"waveform":""})", Attachment{}),
        ok("NumericWaveformIsNone", R"({"waveform":12})", Attachment{}),
        bad<Attachment>("NumericCaptionFails", R"({"caption":5})",
                        "invalid type: integer `5`, expected a string"),
        bad<Attachment>("NullMimeTypeFails", R"({"mime_type":null})",
                        "invalid type: null, expected a string"),
        ok("ArrayForm", R"([5,"","","t.jpg","",0,null,null,null,null,null,null,"Hafen"])",
           picture_array()),
        bad<Attachment>("ShortArrayNeedsThumbFilename", "[5]",
                        "invalid length 3, expected struct Attachment with 13 elements"),
        bad<Attachment>("ShortArrayNeedsCaption",
                        R"([5,"","","t.jpg","",0,null,null,null,null,null,null])",
                        "invalid length 12, expected struct Attachment with 13 elements")),
    case_name<Attachment>);

// ---- Mention, ReplyInfo, ForwardInfo, ThreadParticipant ----

using MentionDecoding = Decoding<Mention>;
// The type is the text "user" unless the input gives another, and the user id may be absent, as in
// a mention of everyone.
TEST_P(MentionDecoding, FollowsItsFieldTable) { check(); }

// An unreadable user id becomes absent, not 0. The name may be missing from an object, but an
// array has to give it, if only as null: [5] fails with length 1, while [5,null] passes and takes
// the type from the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, MentionDecoding,
    testing::Values(
        ok("OnlyUserIdAsString", R"({"user_id":"9"})", Mention{9, std::nullopt, "user"}),
        ok("Everything", R"({"user_id":2,"name":"Ben","type":"all"})", Mention{2, "Ben", "all"}),
        ok("UnreadableUserIdIsNone", R"({"user_id":"x","name":null})", Mention{}),
        bad<Mention>("NullTypeFails", R"({"user_id":1,"type":null})",
                     "invalid type: null, expected a string"),
        bad<Mention>("NumericNameFails", R"({"name":4})",
                     "invalid type: integer `4`, expected a string"),
        bad<Mention>("OneElementArrayTooShort", "[5]",
                     "invalid length 1, expected struct Mention with 3 elements"),
        ok("TwoElementArrayDefaultsType", "[5,null]", Mention{5, std::nullopt, "user"})),
    case_name<Mention>);

using ReplyInfoDecoding = Decoding<ReplyInfo>;
TEST_P(ReplyInfoDecoding, FollowsItsFieldTable) { check(); }

// All four elements have defaults, so an array may stop anywhere, even at once, but a fifth
// element is an error. The user id is read leniently and the user name is not: "3" becomes 3, but
// a numeric name fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyInfoDecoding,
    testing::Values(ok("OneElementArray", "[5]", ReplyInfo{5, "", 0, ""}),
                    ok("EmptyArray", "[]", ReplyInfo{}),
                    ok("LenientUser", R"({"user_id":"3","user_name":"Ben"})",
                       ReplyInfo{0, "", 3, "Ben"}),
                    bad<ReplyInfo>("NumericUserNameFails", R"({"user_name":3})",
                                   "invalid type: integer `3`, expected a string"),
                    bad<ReplyInfo>("ArrayTooLong", "[1,\"\",2,\"\",5]",
                                   "invalid length 5, expected fewer elements in array")),
    case_name<ReplyInfo>);

using ForwardInfoDecoding = Decoding<ForwardInfo>;
TEST_P(ForwardInfoDecoding, FollowsItsFieldTable) { check(); }

// The conversation id is optional, so "vier" leaves it absent where a plain id would fall back to
// 0. The second row shows "4" read as a number with the other fields untouched.
INSTANTIATE_TEST_SUITE_P(Cases, ForwardInfoDecoding,
                         testing::Values(ok("Empty", "{}", ForwardInfo{}),
                                         ok("ConversationAsString",
                                            R"({"id":1,"conversation_id":"4"})",
                                            ForwardInfo{1, "", 0, "", 4}),
                                         ok("UnreadableConversationIsNone",
                                            R"({"conversation_id":"vier"})", ForwardInfo{}),
                                         bad<ForwardInfo>("NullBodyFails", R"({"body":null})",
                                                          "invalid type: null, expected a string")),
                         case_name<ForwardInfo>);

using ThreadParticipantDecoding = Decoding<ThreadParticipant>;
TEST_P(ThreadParticipantDecoding, FollowsItsFieldTable) { check(); }

// Both elements have defaults, so the empty array gives an empty participant. A missing name is
// therefore fine, but a name given as null is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThreadParticipantDecoding,
    testing::Values(ok("Object", R"({"user_id":"2","name":"Ben"})", ThreadParticipant{2, "Ben"}),
                    ok("EmptyArray", "[]", ThreadParticipant{}),
                    bad<ThreadParticipant>("NullNameFails", R"({"name":null})",
                                           "invalid type: null, expected a string")),
    case_name<ThreadParticipant>);

// ---- answers that carry messages ----

using MessagesResponseDecoding = Decoding<MessagesResponse>;
// These answers contain other records, so an error deep inside comes up with the inner decoder's
// text, without a path to the place.
TEST_P(MessagesResponseDecoding, FollowsItsFieldTable) { check(); }

// has_more is passed as an optional, so that a row can tell false from not given.
MessagesResponse page(std::vector<Message> messages, std::optional<bool> has_more) {
  return MessagesResponse{std::move(messages), has_more};
}

// A message known only by its id is enough to check which messages arrive and in what order.
Message numbered(std::int64_t id) {
  Message m;
  m.id = id;
  return m;
}

// The flag accepts "1" and 0 as true and false, and an object in its place makes it absent instead
// of failing the page. The messages are all or nothing: one null body or one bare number among
// them rejects the whole list, so a caller gets no partly filled page.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessagesResponseDecoding,
    testing::Values(
        ok("Empty", "{}", MessagesResponse{}), ok("EmptyArray", "[]", MessagesResponse{}),
        ok("HasMoreAsString", R"({"messages":[{"id":1},{"id":"2"}],"has_more":"1"})",
           page({numbered(1), numbered(2)}, true)),
        ok("HasMoreMissingIsAbsent", R"({"messages":[]})", page({}, std::nullopt)),
        ok("HasMoreUnreadableIsAbsent", R"({"has_more":{}})", page({}, std::nullopt)),
        ok("ArrayForm", R"([[{"id":1}],0])", page({numbered(1)}, false)),
        bad<MessagesResponse>("NullMessagesFail", R"({"messages":null})",
                              "invalid type: null, expected a sequence"),
        bad<MessagesResponse>("OneBadMessageFailsAll",
                              R"({"messages":[{"id":1,"body":"ok"},{"id":2,"body":null}]})",
                              "invalid type: null, expected a string"),
        bad<MessagesResponse>("ScalarMessageFailsAll", R"({"messages":[{"id":1},7]})",
                              "invalid type: integer `7`, expected struct Message"),
        bad<MessagesResponse>("NullData", "null",
                              "invalid type: null, expected struct MessagesResponse")),
    case_name<MessagesResponse>);

using ThreadRepliesDecoding = Decoding<ThreadRepliesResponse>;
// Unlike the plain page, this answer has a part that can't be left out, the root message.
TEST_P(ThreadRepliesDecoding, FollowsItsFieldTable) { check(); }

// The replies may be missing but not null. A missing root and a null root give different errors:
// the first is a missing field, the second a wrong type. In the empty array the root is the
// element at index 0, hence length 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThreadRepliesDecoding,
    testing::Values(
        ok("RootWithoutReplies", R"({"root_message":{"id":5}})",
           ThreadRepliesResponse{numbered(5), {}, std::nullopt}),
        ok("RepliesAndMore", R"({"root_message":{"id":5},"replies":[{"id":6}],"has_more":true})",
           ThreadRepliesResponse{numbered(5), {numbered(6)}, true}),
        bad<ThreadRepliesResponse>("MissingRoot", R"({"replies":[]})",
                                   "missing field `root_message`"),
        bad<ThreadRepliesResponse>("NullRoot", R"({"root_message":null})",
                                   "invalid type: null, expected struct Message"),
        bad<ThreadRepliesResponse>("NullReplies", R"({"root_message":{},"replies":null})",
                                   "invalid type: null, expected a sequence"),
        bad<ThreadRepliesResponse>("EmptyArray", "[]",
                                   "invalid length 0, expected struct ThreadRepliesResponse with 3 "
                                   "elements")),
    case_name<ThreadRepliesResponse>);

using SendMessageDecoding = Decoding<SendMessageResponse>;
// An answer to sending that holds no message counts as a failure, so the caller can't mistake it
// for a stored one.
TEST_P(SendMessageDecoding, FollowsItsFieldTable) { check(); }

// The message must be there, but it may be empty: {} inside it gives a record of defaults. The
// array form wraps the message in a list of one element.
INSTANTIATE_TEST_SUITE_P(
    Cases, SendMessageDecoding,
    testing::Values(ok("EmptyMessage", R"({"message":{}})", SendMessageResponse{}),
                    ok("ArrayForm", R"([{"id":"9"}])", SendMessageResponse{numbered(9)}),
                    bad<SendMessageResponse>("Empty", "{}", "missing field `message`"),
                    bad<SendMessageResponse>("NullMessage", R"({"message":null})",
                                             "invalid type: null, expected struct Message"),
                    bad<SendMessageResponse>(
                        "EmptyArray", "[]",
                        "invalid length 0, expected struct SendMessageResponse with 1 element")),
    case_name<SendMessageResponse>);

// ---- search, read status, presence, link preview ----

using SearchResultDecoding = Decoding<SearchResult>;
TEST_P(SearchResultDecoding, FollowsItsFieldTable) { check(); }

// An empty optional stands for the rows in which the relevance can't be read as a number.
SearchResult relevant(std::optional<double> relevance) {
  SearchResult r;
  r.relevance = relevance;
  return r;
}

// The relevance takes a number or a numeric text, so 3 gives 3.0 and "0.75" gives 0.75; a word, a
// boolean or a list leaves it absent. In array form [1,2,3] fails with length 7: the elements at
// index 3 to 6 have defaults, the one at index 7 does not. The ninth has one again, which is why
// eight elements are enough.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchResultDecoding,
    testing::Values(
        ok("Empty", "{}", SearchResult{}),
        ok("IdAsString", R"({"id":"42"})", SearchResult{.id = 42}),
        ok("IdUnreadable", R"({"id":"abc","conversation_id":null})", SearchResult{}),
        ok("RelevanceInteger", R"({"relevance":3})", relevant(3.0)),
        ok("RelevanceString", R"({"relevance":"0.75"})", relevant(0.75)),
        ok("RelevanceWord", R"({"relevance":"viel"})", relevant(std::nullopt)),
        ok("RelevanceNull", R"({"relevance":null})", relevant(std::nullopt)),
        ok("RelevanceTrue", R"({"relevance":true})", relevant(std::nullopt)),
        ok("RelevanceArray", R"({"relevance":[]})", relevant(std::nullopt)),
        ok("ConvNameNull", R"({"conv_name":null})", SearchResult{}),
        bad<SearchResult>("ConvNameNumberFails", R"({"conv_name":5})",
                          "invalid type: integer `5`, expected a string"),
        bad<SearchResult>("UserNameNullFails", R"({"user_name":null})",
                          "invalid type: null, expected a string"),
        ok("ArrayForm", R"([1,2,3,"Ben","Hallo","2024-05-01","group","Team",null])",
           SearchResult{1, 2, 3, "Ben", "Hallo", "2024-05-01", "group", "Team", std::nullopt}),
        ok("ArrayFormWithoutRelevance", R"([1,2,3,"Ben","Hallo","2024-05-01","group",null])",
           SearchResult{1, 2, 3, "Ben", "Hallo", "2024-05-01", "group", std::nullopt,
                        std::nullopt}),
        bad<SearchResult>("ArrayTooShort", R"([1,2,3])",
                          "invalid length 7, expected struct SearchResult with 9 elements"),
        bad<SearchResult>("StringFails", R"("x")",
                          "invalid type: string \"x\", expected struct SearchResult")),
    case_name<SearchResult>);

using SearchResponseDecoding = Decoding<SearchResponse>;
// The query comes back with the hits; if it is missing, the field keeps its default.
TEST_P(SearchResponseDecoding, FollowsItsFieldTable) { check(); }

// The hits stay in the order received, here 2 before 1, and are not sorted by id. As with
// messages, one hit that can't be read rejects the whole answer.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchResponseDecoding,
    testing::Values(
        ok("Empty", "{}", SearchResponse{}), ok("EmptyArray", "[]", SearchResponse{}),
        ok("EmptyResults", R"({"results":[],"query":"Plan"})", SearchResponse{{}, "Plan"}),
        ok("Hits", R"({"results":[{"id":2},{"id":1}]})",
           SearchResponse{{SearchResult{.id = 2}, SearchResult{.id = 1}}, ""}),
        bad<SearchResponse>("NullResults", R"({"results":null})",
                            "invalid type: null, expected a sequence"),
        bad<SearchResponse>("OneBadHitFailsAll", R"({"results":[{"id":1},{"conv_name":5}]})",
                            "invalid type: integer `5`, expected a string"),
        bad<SearchResponse>("NullQuery", R"({"query":null})",
                            "invalid type: null, expected a string")),
    case_name<SearchResponse>);

using ReadStatusEntryDecoding = Decoding<ReadStatusEntry>;
TEST_P(ReadStatusEntryDecoding, FollowsItsFieldTable) { check(); }

// The times are kept as text, so a numeric timestamp is an error. An object may leave them out,
// but an array must give both: [5,"Ann"] fails at index 2, and two nulls in their place make it
// pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadStatusEntryDecoding,
    testing::Values(
        ok("Empty", "{}", ReadStatusEntry{}),
        ok("Full", R"({"user_id":"2","name":"Ben","last_read_at":"a","delivered_at":"b"})",
           ReadStatusEntry{2, "Ben", "a", "b"}),
        ok("NullTimes", R"({"last_read_at":null,"delivered_at":null})", ReadStatusEntry{}),
        bad<ReadStatusEntry>("NumericTimeFails", R"({"last_read_at":1714000000})",
                             "invalid type: integer `1714000000`, expected a string"),
        bad<ReadStatusEntry>("NullNameFails", R"({"name":null})",
                             "invalid type: null, expected a string"),
        bad<ReadStatusEntry>("ArrayNeedsTimes", R"([5,"Ann"])",
                             "invalid length 2, expected struct ReadStatusEntry with 4 elements"),
        ok("ArrayWithNullTimes", R"([5,"Ann",null,null])",
           ReadStatusEntry{.user_id = 5, .name = "Ann"})),
    case_name<ReadStatusEntry>);

using ReadStatusResponseDecoding = Decoding<ReadStatusResponse>;
TEST_P(ReadStatusResponseDecoding, FollowsItsFieldTable) { check(); }

// The second entry is in array form and the first is an object; a list may mix the two. In
// [2,"Ben",null,"x"] the third element is the reading time, which stays absent, and the fourth is
// the time of delivery.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadStatusResponseDecoding,
    testing::Values(
        ok("Empty", "{}", ReadStatusResponse{}), ok("EmptyArray", "[]", ReadStatusResponse{}),
        ok("Entries", R"({"statuses":[{"user_id":1},[2,"Ben",null,"x"]]})",
           ReadStatusResponse{{ReadStatusEntry{.user_id = 1}, ReadStatusEntry{2, "Ben", {}, "x"}}}),
        bad<ReadStatusResponse>("NullStatuses", R"({"statuses":null})",
                                "invalid type: null, expected a sequence"),
        bad<ReadStatusResponse>("OneBadEntryFailsAll",
                                R"({"statuses":[{"user_id":1},{"delivered_at":3}]})",
                                "invalid type: integer `3`, expected a string")),
    case_name<ReadStatusResponse>);

using OnlineUserDecoding = Decoding<OnlineUser>;
TEST_P(OnlineUserDecoding, FollowsItsFieldTable) { check(); }

// White space around a number in a string is ignored, so " 7 " gives 7. Both fields have defaults,
// but a third array element is rejected.
INSTANTIATE_TEST_SUITE_P(
    Cases, OnlineUserDecoding,
    testing::Values(ok("Empty", "{}", OnlineUser{}),
                    ok("Array", R"([7,"Ann"])", OnlineUser{7, "Ann"}),
                    ok("IdAsString", R"({"user_id":" 7 ","name":"Ann"})", OnlineUser{7, "Ann"}),
                    bad<OnlineUser>("ArrayTooLong", R"([7,"Ann",1])",
                                    "invalid length 3, expected fewer elements in array"),
                    bad<OnlineUser>("NullNameFails", R"({"name":null})",
                                    "invalid type: null, expected a string")),
    case_name<OnlineUser>);

using OnlineUsersResponseDecoding = Decoding<OnlineUsersResponse>;
TEST_P(OnlineUsersResponseDecoding, FollowsItsFieldTable) { check(); }

// The list accepts users in both forms side by side. A missing list means nobody is listed,
// whereas a null one is an error, and so is a single user with an unreadable name.
INSTANTIATE_TEST_SUITE_P(
    Cases, OnlineUsersResponseDecoding,
    testing::Values(ok("Empty", "{}", OnlineUsersResponse{}),
                    ok("EmptyArray", "[]", OnlineUsersResponse{}),
                    ok("Users", R"({"users":[{"user_id":1,"name":"Ann"},[2,"Ben"]]})",
                       OnlineUsersResponse{{OnlineUser{1, "Ann"}, OnlineUser{2, "Ben"}}}),
                    bad<OnlineUsersResponse>("NullUsers", R"({"users":null})",
                                             "invalid type: null, expected a sequence"),
                    bad<OnlineUsersResponse>("OneBadUserFailsAll",
                                             R"({"users":[{"user_id":1},{"name":false}]})",
                                             "invalid type: boolean `false`, expected a string")),
    case_name<OnlineUsersResponse>);

using LinkPreviewDecoding = Decoding<LinkPreview>;
// All four fields are optional, so a preview may be present and still say nothing.
TEST_P(LinkPreviewDecoding, FollowsItsFieldTable) { check(); }

// The object form may leave out everything, the array form nothing: four nulls give the same
// record as {}, but [] stops at index 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkPreviewDecoding,
    testing::Values(
        ok("Empty", "{}", LinkPreview{}),
        ok("Full", R"({"url":"u","title":"t","description":"d","image_url":"i"})",
           LinkPreview{"u", "t", "d", "i"}),
        ok("ArrayOfNulls", "[null,null,null,null]", LinkPreview{}),
        bad<LinkPreview>("EmptyArray", "[]",
                         "invalid length 0, expected struct LinkPreview with 4 elements"),
        bad<LinkPreview>("NumericTitleFails", R"({"title":1})",
                         "invalid type: integer `1`, expected a string")),
    case_name<LinkPreview>);

using LinkPreviewResponseDecoding = Decoding<LinkPreviewResponse>;
// The preview is optional inside the answer, which is how the absence of a preview is told apart
// from a failed decoding.
TEST_P(LinkPreviewResponseDecoding, FollowsItsFieldTable) { check(); }

// A missing or null preview gives no value, while {} gives a preview with empty fields; the two
// results are not equal. A preview of the wrong type, or with a bad field inside, fails instead of
// counting as absent. In array form the one element has to be there.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkPreviewResponseDecoding,
    testing::Values(ok("Missing", "{}", LinkPreviewResponse{}),
                    ok("Null", R"({"preview":null})", LinkPreviewResponse{}),
                    ok("EmptyPreview", R"({"preview":{}})", LinkPreviewResponse{LinkPreview{}}),
                    bad<LinkPreviewResponse>("StringPreview", R"({"preview":"x"})",
                                             "invalid type: string \"x\", expected struct "
                                             "LinkPreview"),
                    bad<LinkPreviewResponse>("BadPreviewFails", R"({"preview":{"url":false}})",
                                             "invalid type: boolean `false`, expected a string"),
                    bad<LinkPreviewResponse>(
                        "EmptyArray", "[]",
                        "invalid length 0, expected struct LinkPreviewResponse with 1 element")),
    case_name<LinkPreviewResponse>);

}  // namespace
}  // namespace message_models_test
