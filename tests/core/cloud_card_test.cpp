// The cloud card in a message's context: which contexts give a card, with
// which members, and which give none. Unreadable means no card, never an error.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/wire_case.hpp"
#include "models/cloud_card.hpp"

namespace cloud_card_test {
namespace {

using tavrin_core::models::CloudCard;
using tavrin_core::models::CloudCardShare;
using tavrin_core::models::decode_cloud_card;
using namespace std::string_literals;

// The smallest card the reader accepts, with the other members at their defaults. A row that
// expects card(1) despite an odd member thereby shows that this member left no trace.
CloudCard card(std::int64_t item_id) { return CloudCard{.kind = "cloud_item", .item_id = item_id}; }

struct CardCase {
  const char* name;
  // nullopt stands for a message that has no context at all, which is a different input from a
  // context with nothing readable in it.
  std::optional<std::string> context;
  std::optional<CloudCard> expected;  // none: no card
};

class CloudCardReading : public testing::TestWithParam<CardCase> {};

TEST_P(CloudCardReading, GivesTheCardOrNone) {
  const auto& c = GetParam();
  // Compares whole cards, so a member filled by mistake fails the row just as a missing one does.
  EXPECT_EQ(CloudCard::aus_context(c.context), c.expected);
}

// Shows the lenient side of the reader in one document: "2" and "7" are numbers sent as text, "
// 3145728 " also has spaces around it, and has_thumbnail "1" reads as true. The unknown member
// "future" is skipped without failing the card.
const std::string kFullCard =
    R"({"kind":"cloud_item","v":"2","item_type":"file","item_id":42,"name":"Strand am Morgen.jpg",
        "owner_id":"7","mime_type":"image/jpeg","size":" 3145728 ","has_thumbnail":"1",
        "share":{"kind":"conversation","permission":"view","expires_at":"2026-12-31 23:59:59"},
        "future":{"nested":[1,{"k":"v"}]}})";

// The kind must match exactly and item_id must be above zero. Unreadable numbers and flags such as
// size, v or has_thumbnail are dropped, but a text member of the wrong type refuses the card; null
// is accepted for mime_type and not for name. Arrays are read by position, so
// ["cloud_item",1,"folder","9"] gives v 1 and item_id 9, and eleven entries are one more than the
// card's ten members. ASCII white space around the document is allowed, while a no-break space, a
// byte-order mark or a NUL is not. A repeated key is refused even inside a skipped member.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloudCardReading,
    testing::Values(
        CardCase{"Absent", std::nullopt, std::nullopt}, CardCase{"Empty", "", std::nullopt},
        CardCase{"SpacesAndLineBreaks", " \n\t\r\n ", std::nullopt},
        CardCase{"UnicodeSpaceOnly", "\xE2\x80\x83\xC2\xA0", std::nullopt},
        CardCase{"MinimalWithIdAsText", R"({"kind":"cloud_item","item_id":"42"})", card(42)},
        CardCase{
            "Complete", kFullCard,
            CloudCard{"cloud_item", 2, "file", 42, "Strand am Morgen.jpg", 7, "image/jpeg", 3145728,
                      true, CloudCardShare{"conversation", "view", "2026-12-31 23:59:59"}}},
        CardCase{"IdZero", R"({"kind":"cloud_item","item_id":0})", std::nullopt},
        CardCase{"IdMissing", R"({"kind":"cloud_item","name":"x"})", std::nullopt},
        CardCase{"IdNegative", R"({"kind":"cloud_item","item_id":-3})", std::nullopt},
        CardCase{"IdUnreadable", R"({"kind":"cloud_item","item_id":"zwölf"})", std::nullopt},
        CardCase{"KindCapitalised", R"({"kind":"Cloud_item","item_id":1})", std::nullopt},
        CardCase{"KindWithSpace", R"({"kind":" cloud_item","item_id":1})", std::nullopt},
        CardCase{"KindMissing", R"({"item_id":1})", std::nullopt},
        CardCase{"OtherKind", R"({"kind":"poll","item_id":1})", std::nullopt},
        CardCase{"NameNull", R"({"kind":"cloud_item","item_id":1,"name":null})", std::nullopt},
        CardCase{"NameNumber", R"({"kind":"cloud_item","item_id":1,"name":5})", std::nullopt},
        CardCase{"KindNumber", R"({"kind":1,"item_id":1})", std::nullopt},
        CardCase{"MimeTypeNumber", R"({"kind":"cloud_item","item_id":1,"mime_type":1})",
                 std::nullopt},
        CardCase{"MimeTypeNull", R"({"kind":"cloud_item","item_id":1,"mime_type":null})", card(1)},
        CardCase{"SizeNotANumber", R"({"kind":"cloud_item","item_id":1,"size":"groß"})", card(1)},
        CardCase{"SizeDecimalText", R"({"kind":"cloud_item","item_id":1,"size":"12"})",
                 [] {
                   // Built by a lambda called on the spot, so that the expected value is the
                   // smallest card with just one member changed.
                   CloudCard c = card(1);
                   // The text "12" is read as a number, whereas the unreadable size in the row
                   // before leaves the member unset.
                   c.size = 12;
                   return c;
                 }()},
        CardCase{"FlagsAndNumbersNeverFail",
                 R"({"kind":"cloud_item","item_id":1,"v":[],"owner_id":{},"has_thumbnail":"ja"})",
                 card(1)},
        CardCase{"ShareNull", R"({"kind":"cloud_item","item_id":1,"share":null})", card(1)},
        CardCase{"ShareWithPermissionOnly",
                 R"({"kind":"cloud_item","item_id":1,"share":{"permission":"edit"}})",
                 [] {
                   CloudCard c = card(1);
                   // The members left out here stay at their defaults: a share needs neither kind
                   // nor expires_at to be read.
                   c.share = CloudCardShare{.permission = "edit"};
                   return c;
                 }()},
        CardCase{"ShareAsArray", R"({"kind":"cloud_item","item_id":1,"share":["link","view"]})",
                 [] {
                   CloudCard c = card(1);
                   // An array fills kind, permission and expires_at in that order, and the missing
                   // third entry becomes nullopt. A share array with four entries is refused
                   // further down.
                   c.share = CloudCardShare{"link", "view", std::nullopt};
                   return c;
                 }()},
        CardCase{"ShareText", R"({"kind":"cloud_item","item_id":1,"share":"view"})", std::nullopt},
        CardCase{"ShareExpiryNumber",
                 R"({"kind":"cloud_item","item_id":1,"share":{"expires_at":1}})", std::nullopt},
        CardCase{"ShareTooLong", R"({"kind":"cloud_item","item_id":1,"share":["a","b",null,"d"]})",
                 std::nullopt},
        CardCase{"ArrayOfFour", R"(["cloud_item",1,"folder","9"])",
                 CloudCard{.kind = "cloud_item", .v = 1, .item_type = "folder", .item_id = 9}},
        CardCase{"ArrayOfElevenFails",
                 R"(["cloud_item",1,"file",9,"n",1,null,null,false,null,null])", std::nullopt},
        CardCase{"LineBreaksAround",
                 "\n\n" + std::string(R"({"kind":"cloud_item","item_id":3})") + "\r\n", card(3)},
        CardCase{"SecondDocument", R"({"kind":"cloud_item","item_id":3} {})", std::nullopt},
        CardCase{"TrailingCharacter", R"({"kind":"cloud_item","item_id":3}.)", std::nullopt},
        CardCase{"NulThenText", R"({"kind":"cloud_item","item_id":3})" + "\0x"s, std::nullopt},
        CardCase{"ByteOrderMark",
                 "\xEF\xBB\xBF"
                 R"({"kind":"cloud_item","item_id":3})",
                 std::nullopt},
        CardCase{"UnicodeSpaceAround",
                 "\xC2\xA0"
                 R"({"kind":"cloud_item","item_id":3})",
                 std::nullopt},
        CardCase{"ItemIdTwice", R"({"kind":"cloud_item","item_id":3,"item_id":4})", std::nullopt},
        CardCase{"KeyTwiceInShare",
                 R"({"kind":"cloud_item","item_id":3,"share":{"kind":"a","kind":"a"}})",
                 std::nullopt},
        CardCase{"KeyTwiceInSkippedMember",
                 R"({"kind":"cloud_item","item_id":3,"extra":[{"x":1,"x":2}]})", std::nullopt},
        CardCase{"TopLevelText", R"("cloud_item")", std::nullopt},
        CardCase{"TopLevelNull", "null", std::nullopt},
        CardCase{"NotJson", "Hallo zusammen", std::nullopt},
        CardCase{"Truncated", R"({"kind":"cloud_item","item_id":3)", std::nullopt},
        CardCase{"DeepNesting",
                 R"({"kind":"cloud_item","item_id":3,"x":)" + std::string(100'000, '[') +
                     std::string(100'000, ']') + "}",
                 std::nullopt}),
    tavrin_test::WireCaseName{});

// The reasons stay inside the reader; they are checked here so that each
// strictness case fails for the reason it stands for.
TEST(CloudCardReader, NamesWhyADocumentIsUnreadable) {
  struct Case {
    std::string text;
    const char* reason_part;
  };
  // The repeated item_id has the same value both times and still counts as a duplicate. The last
  // rows give a number where a struct is expected, once for the share and once for the whole
  // document.
  for (const auto& c : std::vector<Case>{
           {R"({"item_id":3,"item_id":3})", "duplicate field `item_id`"},
           {"\xEF\xBB\xBF{}", "byte-order mark"},
           {"{} x", "parse error"},
           {R"({"name":null})", "invalid type: null, expected a string"},
           {R"({"share":5})", "invalid type: integer `5`, expected struct CloudCardShare"},
           {"7", "invalid type: integer `7`, expected struct CloudCard"},
       }) {
    // Called directly because aus_context returns only a card or none and so cannot tell one
    // reason from another.
    const auto decoded = decode_cloud_card(c.text);
    ASSERT_FALSE(decoded.has_value()) << c.text;
    // Looks for a part of the message, so further text around the reason does not matter. The full
    // message is printed on failure.
    EXPECT_NE(decoded.error().find(c.reason_part), std::string::npos) << decoded.error();
  }
}

}  // namespace
}  // namespace cloud_card_test
