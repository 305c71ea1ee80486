/*
 * Checks how a table of fields turns JSON text into a struct, and the exact error text when it
 * can't. Two small structs get a Record specialisation each, listing their fields with an optional
 * reader, default and alias. The parameterized test sends each row through decode_text and
 * compares either the whole struct or the message. Two plain tests then call the lenient reader
 * and the length message directly, without a table.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "json/flex.hpp"
#include "json/record.hpp"

// Small records that exercise every rule of the field tables.
namespace fixture {

struct Tag {
  std::int64_t id = 0;
  std::string label;
  friend bool operator==(const Tag&, const Tag&) = default;
};

// Some rows build a Note by position, as in Note{7, "t", "x", ...}, and others by designated
// names, which must follow the order of declaration. Moving a member therefore breaks the rows
// below.
struct Note {
  std::int64_t id = 0;             // lenient, required
  std::string text;                // plain, required
  std::optional<std::string> tip;  // plain optional: none when absent
  bool pinned = false;             // lenient with default
  std::vector<Tag> tags;           // strict list, default empty
  std::optional<Tag> cover;        // lenient nested: none when unreadable
  std::int32_t rank = 0;           // plain integer with a named default and an alias
  friend bool operator==(const Note&, const Note&) = default;
};

}  // namespace fixture

namespace tavrin_core::json {

// A specialisation has to be declared before anything instantiates it, so the one for Tag stands
// ahead of the Note table, whose readers work on Tag.
template <>
struct Record<fixture::Tag> {
  static constexpr std::string_view name = "Tag";
  static constexpr auto fields = std::make_tuple(field("id", &fixture::Tag::id, de_flexible_i64),
                                                 field("label", &fixture::Tag::label));
};

template <>
struct Record<fixture::Note> {
  // This text ends up in the messages, as in "expected struct Note".
  static constexpr std::string_view name = "Note";
  // The order of the entries matters twice: it gives each field its place in the array form, and
  // it decides which missing field is reported first, so {} complains about `id` and not `text`.
  // or_default covers an absent member only; a null in "tags" reaches the reader, which turns it
  // into an empty list.
  static constexpr auto fields = std::make_tuple(
      field("id", &fixture::Note::id, de_flexible_i64), field("text", &fixture::Note::text),
      field("tip", &fixture::Note::tip),
      field("pinned", &fixture::Note::pinned, de_flexible_bool).or_default(),
      field("tags", &fixture::Note::tags, de_vec_or_default<fixture::Tag>).or_default(),
      field("cover", &fixture::Note::cover, de_lenient_opt<fixture::Tag>).or_default(),
      field("rank", &fixture::Note::rank).alias("position").or_default(+[] {
        // The plus turns the lambda into a plain function pointer. Five differs from the member's
        // own initial 0, so a row can tell that the named default was used.
        return std::int32_t{5};
      }));
};

}  // namespace tavrin_core::json

namespace json_record_test {
namespace {

using fixture::Note;
using fixture::Tag;
using tavrin_core::json::decode_text;

struct RecordCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  const char* json_text;
  std::optional<Note> expected;  // none: decoding fails with `error`
  // Compared only when `expected` is none.
  const char* error = "";
};

class RecordDecoding : public testing::TestWithParam<RecordCase> {};

TEST_P(RecordDecoding, FollowsTheFieldTable) {
  const auto& c = GetParam();
  auto decoded = decode_text<Note>(c.json_text);
  if (c.expected) {
    ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
    EXPECT_EQ(decoded.value(), *c.expected);
  } else {
    ASSERT_FALSE(decoded.has_value());
    // The whole message is compared, so a change of wording in the decoder fails here too.
    EXPECT_EQ(decoded.error().message, c.error);
  }
}

// What two required members give: everything else comes from its default, hence rank 5.
const Note minimal{.id = 1, .text = "hi", .rank = 5};

// In the array form the table's order stands in for names. [4,"a",null] is enough because the four
// fields after "tip" have defaults, while [4,"a"] fails: "tip" may be absent from an object, but
// without or_default its place in an array must be filled. A repeated key is settled by the last
// one, yet "position" together with "rank" is an error, reported under the field's own name.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordDecoding,
    testing::Values(
        RecordCase{"MinimalObject", R"({"id":"1","text":"hi"})", minimal},
        RecordCase{"UnknownMemberIgnored", R"({"id":1,"text":"hi","extra":[1,2]})", minimal},
        RecordCase{"DuplicateKeyLastWins", R"({"id":1,"text":"first","text":"hi"})", minimal},
        RecordCase{"Full",
                   R"({"id":7,"text":"t","tip":"x","pinned":"1","tags":[{"id":"2","label":"a"}],
                       "cover":{"id":3,"label":"c"},"rank":9})",
                   Note{7, "t", "x", true, {Tag{2, "a"}}, Tag{3, "c"}, 9}},
        RecordCase{"AliasSelectsField", R"({"id":1,"text":"hi","position":2})",
                   Note{.id = 1, .text = "hi", .rank = 2}},
        RecordCase{"NullOptionalAndNullList", R"({"id":1,"text":"hi","tip":null,"tags":null})",
                   minimal},
        RecordCase{"UnreadableNestedBecomesNone", R"({"id":1,"text":"hi","cover":"nope"})",
                   minimal},
        RecordCase{"UnreadableLenientIdIsZero", R"({"id":{},"text":"hi"})",
                   Note{.id = 0, .text = "hi", .rank = 5}},
        RecordCase{"MissingRequired", R"({"text":"hi"})", std::nullopt, "missing field `id`"},
        RecordCase{"MissingFirstInDeclarationOrder", R"({})", std::nullopt, "missing field `id`"},
        RecordCase{"AliasTwice", R"({"id":1,"text":"hi","position":2,"rank":3})", std::nullopt,
                   "duplicate field `rank`"},
        RecordCase{"PlainTextRejectsNumber", R"({"id":1,"text":5})", std::nullopt,
                   "invalid type: integer `5`, expected a string"},
        RecordCase{"PlainIntegerOutOfRange", R"({"id":1,"text":"x","rank":4294967296})",
                   std::nullopt, "invalid value: integer `4294967296`, expected i32"},
        RecordCase{"BadListElementFailsRecord", R"({"id":1,"text":"x","tags":[{"id":1}]})",
                   std::nullopt, "missing field `label`"},
        RecordCase{"ListOfWrongKind", R"({"id":1,"text":"x","tags":"a"})", std::nullopt,
                   "invalid type: string \"a\", expected a sequence"},
        RecordCase{"NotARecord", R"(true)", std::nullopt,
                   "invalid type: boolean `true`, expected struct Note"},
        RecordCase{"ArrayForm", R"([4,"a",null])", Note{.id = 4, .text = "a", .rank = 5}},
        RecordCase{"ArrayFormAllFields", R"([4,"a","b",true,[],null,1])",
                   Note{4, "a", "b", true, {}, std::nullopt, 1}},
        RecordCase{"ArrayTooShortForOptional", R"([4,"a"])", std::nullopt,
                   "invalid length 2, expected struct Note with 7 elements"},
        RecordCase{"ArrayTooLong", R"([4,"a",null,true,[],null,1,0])", std::nullopt,
                   "invalid length 8, expected fewer elements in array"},
        // Elements are read before the length is judged.
        RecordCase{"ArrayTooLongWithABadElement", R"([4,5,null,true,[],null,1,0])", std::nullopt,
                   "invalid type: integer `5`, expected a string"},
        RecordCase{"ArrayTooLongWithABadLastField", R"([4,"a",null,true,[],null,"r",0])",
                   std::nullopt, "invalid type: string \"r\", expected i32"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The parameterized tests run as Cases/RecordDecoding, so a plain test may share the suite's name.
TEST(RecordDecoding, LenientOptionalOfScalarIsNone) {
  using tavrin_core::json::de_lenient_opt;
  // This builds a JSON string holding the word; it does not parse it.
  EXPECT_EQ(de_lenient_opt<Tag>(nlohmann::json("text")), std::nullopt);
  EXPECT_EQ(de_lenient_opt<Tag>(nlohmann::json(nullptr)), std::nullopt);
  EXPECT_EQ(de_lenient_opt<Tag>(nlohmann::json::parse(R"({"id":1,"label":"l"})")), (Tag{1, "l"}));
}

// Note has seven fields and can only show the plural, so the message is built directly from the
// length found, the name and the number of fields.
TEST(RecordDecoding, SingleFieldRecordSaysElement) {
  EXPECT_EQ(tavrin_core::json::array_too_short(0, "SendMessageResponse", 1).message,
            "invalid length 0, expected struct SendMessageResponse with 1 element");
}

}  // namespace
}  // namespace json_record_test
