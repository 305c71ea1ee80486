// The JSON reader that takes its text in pieces: it reads what the library's
// own reader reads, in pieces of any size, refuses what it refuses, keeps no
// more of a string than it is asked to, and stops at the depth bound.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "json/stream_reader.hpp"

namespace json_stream_reader_test {
namespace {

using nlohmann::json;
using tavrin_core::json::StreamHandler;
using tavrin_core::json::StreamReader;

// Builds the value again from the reader's events.
class Rebuild : public StreamHandler {
 public:
  // The default is larger than any string in these tests, so only a test that passes its own limit
  // ever reaches it.
  explicit Rebuild(std::size_t limit = 1 << 20) : limit_(limit) {}

  json result;
  // Keys leave no entry here.
  std::vector<bool> wholes;  // of the string values, in order

  bool begin_object() override { return open(json::object()); }
  bool begin_array() override { return open(json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  // The same limit holds whatever the argument says.
  std::size_t string_limit(bool) override { return limit_; }
  bool key(std::string_view text, bool) override {
    // Copied, because the value it belongs to comes in a later call. A nested object may overwrite
    // it without harm: by then the outer value already has its place.
    key_ = std::string(text);
    return true;
  }
  bool string(std::string_view text, bool whole) override {
    wholes.push_back(whole);
    return put(std::string(text));
  }
  // The library converts the literal, so this compares how the reader cuts the text, not how it
  // computes numbers. It would throw on a malformed literal.
  bool scalar(std::string_view text) override { return put(json::parse(text)); }

 private:
  bool open(json container) {
    if (!put(std::move(container))) return false;
    return true;
  }
  // Relies on the reader to report an end only for a container it has begun, since popping an
  // empty path is undefined.
  bool close() {
    path_.pop_back();
    return true;
  }
  // Places a value in the innermost open container, or as the root when none is open. For [[1],2]
  // the inner array is appended and becomes the path's end, takes the 1, and is popped before the
  // 2 goes to the outer one.
  bool put(json value) {
    // Asked before the moves below, which leave `value` empty.
    const bool container = value.is_structured();
    json* at = nullptr;
    if (path_.empty()) {
      result = std::move(value);
      at = &result;
    } else if (path_.back()->is_object()) {
      // Assigning lets the last of two equal keys win, as in the library: {"a":1,"a":2} becomes
      // {"a":2}.
      at = &((*path_.back())[key_] = std::move(value));
    } else {
      path_.back()->push_back(std::move(value));
      at = &path_.back()->back();
    }
    if (container) path_.push_back(at);
    return true;
  }

  std::size_t limit_;
  std::string key_;
  // Points into `result`, outermost first. Appending to an array may move its elements, but only
  // the last container on the path grows, and none of its elements is on the path at that time, so
  // the pointers stay valid.
  std::vector<json*> path_;
};

// Read in pieces of `piece` bytes; nothing when the reader refuses.
std::optional<json> readInPieces(const std::string& text, std::size_t piece) {
  Rebuild rebuild;
  StreamReader reader(rebuild);
  // `piece` must not be zero, or the loop never ends. An empty text is never fed at all, which
  // leaves its refusal to finish().
  for (std::size_t at = 0; at < text.size(); at += piece) {
    if (!reader.feed(std::string_view(text).substr(at, piece))) return std::nullopt;
  }
  // Only the end of the text shows that `{"a":[1,2` is cut short, or that the number 42 has no
  // further digits.
  if (!reader.finish()) return std::nullopt;
  return rebuild.result;
}

struct Case {
  const char* name;
  // A std::string rather than a pointer, so that the last row can carry a zero byte.
  std::string text;
};

// Lets a failure show the row's name; with their spaces the names could not serve as test names.
std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

class EveryPieceSize : public testing::TestWithParam<Case> {};

TEST_P(EveryPieceSize, ReadsWhatTheLibraryReads) {
  const std::string& text = GetParam().text;
  // The false turns exceptions off: bad text comes back as a discarded value, and the reader must
  // then refuse it as well.
  const json expected = json::parse(text, nullptr, false);
  // One byte at a time splits every escape and multi-byte character. The last size feeds the text
  // whole, and its extra one keeps it above zero for the empty row.
  for (const std::size_t piece :
       {std::size_t{1}, std::size_t{2}, std::size_t{7}, text.size() + 1}) {
    const auto read = readInPieces(text, piece);
    if (expected.is_discarded()) {
      EXPECT_FALSE(read) << "pieces of " << piece;
    } else {
      ASSERT_TRUE(read) << "pieces of " << piece;
      EXPECT_EQ(*read, expected) << "pieces of " << piece;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EveryPieceSize,
    testing::Values(
        Case{"envelope", R"({"success":true,"data":{"messages":[{"id":1,"ciphertext":"QUJD"}]}})"},
        Case{"scalars", R"([0,-0,12,-3.5,1e3,2E-2,1.5e+7,true,false,null,"",{}])"},
        Case{"white space", " \t\r\n{ \"a\" : [ 1 , 2 ] , \"b\" : { } }\n "},
        Case{"escapes", R"(["\"\\\/\b\f\n\r\t","\u00e4\u20AC","\ud83d\ude00"])"},
        Case{"duplicate keys", R"({"a":1,"a":2})"}, Case{"one number", "42"},
        Case{"one string", R"("x")"}, Case{"utf-8 as is", "[\"\xC3\xA4\xE2\x82\xAC\"]"},
        Case{"empty", ""}, Case{"truncated", R"({"a":[1,2)"}, Case{"trailing comma", "[1,2,]"},
        Case{"missing colon", R"({"a" 1})"}, Case{"leading zero", "[01]"},
        Case{"bare minus", "[-]"}, Case{"dot end", "[1.]"}, Case{"exponent without digits", "[1e]"},
        Case{"single quotes", "['a']"}, Case{"unknown word", "[nul]"},
        Case{"word too long", "[truex]"}, Case{"control character", "[\"a\nb\"]"},
        Case{"unknown escape", R"(["\x"])"}, Case{"short unicode escape", R"(["\u12"])"},
        Case{"two values", "1 2"}, Case{"mismatched close", "[}"},
        Case{"key not a string", "{1:2}"}, Case{"nul byte", std::string("[1\0]", 4)}));

// The library skips a byte-order mark; a text that starts with one is no JSON.
TEST(StreamReader, AByteOrderMarkIsRefused) { EXPECT_FALSE(readInPieces("\xEF\xBB\xBF{}", 1)); }

// The library refuses a lone surrogate, so this can't be a row in the table above. The x after the
// first one must survive.
TEST(StreamReader, ALoneSurrogateBecomesTheReplacementCharacter) {
  const auto read = readInPieces(R"(["\ud800x","\udc00"])", 3);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, json::parse("[\"\xEF\xBF\xBDx\",\"\xEF\xBF\xBD\"]"));
}

TEST(StreamReader, AStringPastItsLimitIsReportedWithoutItsText) {
  Rebuild rebuild(4);
  StreamReader reader(rebuild);
  ASSERT_TRUE(reader.feed(R"(["abcd","abcde","ab\u00e4"])"));
  ASSERT_TRUE(reader.finish());
  EXPECT_EQ(rebuild.result, json::parse(R"(["abcd","","ab\u00e4"])"));
  EXPECT_EQ(rebuild.wholes, (std::vector<bool>{true, false, true}));
}

TEST(StreamReader, NestingStopsAtTheBound) {
  Rebuild rebuild;
  StreamReader reader(rebuild, 3);
  EXPECT_TRUE(reader.feed("[[[]]]"));
  EXPECT_TRUE(reader.finish());
  // The same handler can serve again because the three closed arrays left its path empty.
  StreamReader deeper(rebuild, 3);
  EXPECT_FALSE(deeper.feed("[[[[" + std::string(1'000'000, '[')));
  EXPECT_NE(deeper.error().find("deeper than 3"), std::string::npos) << deeper.error();
  // Once stopped it takes nothing more.
  EXPECT_FALSE(deeper.feed("]"));
  EXPECT_FALSE(deeper.finish());
}

// A stop asked for by the handler makes feed() fail just as bad text does; only the empty error
// tells the two apart.
TEST(StreamReader, AHandlerThatStopsEndsTheReading) {
  struct StopAtKey final : Rebuild {
    bool key(std::string_view, bool) override { return false; }
  } handler;
  StreamReader reader(handler);
  EXPECT_FALSE(reader.feed(R"({"a":1})"));
  EXPECT_TRUE(reader.error().empty());
}

}  // namespace
}  // namespace json_stream_reader_test
