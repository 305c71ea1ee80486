/*
 * Pins the exact bytes of multipart/form-data bodies. Most checks compare the whole body with text
 * written out by hand, so a lost line break or a swapped part shows up at once. build_multipart
 * gets its boundary from the caller, which lets the tests use the short "B"; random_boundary is
 * checked on its own for shape and freshness. make_multipart_body joins the two, so its test reads
 * the boundary back out of the content type and rebuilds the body with it.
 */
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "net/multipart.hpp"

namespace multipart_test {
namespace {

using namespace tavrin_core::net::api_client;

// The span does not own its bytes, so the text behind it must outlive the use. String literals and
// named strings qualify.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(BuildMultipart, LaysOutFieldsThenTheFileExactly) {
  const std::vector<MultipartField> fields{{"upload_id", "u-1"}, {"chunk_index", "3"}};
  // The length 5 is given because a view built from the bare literal would stop at the NUL and
  // hold only "ab". The file content must survive a NUL and its own line break untouched.
  const auto body = build_multipart("B", fields, "chunk", "chunk_3", "application/octet-stream",
                                    bytes_of(std::string_view("ab\0\r\n", 5)));
  const std::string content_with_nul("ab\0\r\n", 5);
  EXPECT_EQ(text_of(body),
            "--B\r\n"
            "Content-Disposition: form-data; name=\"upload_id\"\r\n\r\n"
            "u-1\r\n"
            "--B\r\n"
            "Content-Disposition: form-data; name=\"chunk_index\"\r\n\r\n"
            "3\r\n"
            "--B\r\n"
            "Content-Disposition: form-data; name=\"chunk\"; filename=\"chunk_3\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n" +
                content_with_nul +
                "\r\n"
                "--B--\r\n");
}

TEST(BuildMultipart, WithoutFieldsStartsWithTheFilePart) {
  const auto body = build_multipart("B", {}, "file", "a.png", "image/png", bytes_of("P"));
  EXPECT_EQ(text_of(body),
            "--B\r\n"
            "Content-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\n"
            "Content-Type: image/png\r\n\r\n"
            "P\r\n"
            "--B--\r\n");
}

TEST(BuildMultipart, EmptyFileKeepsItsEmptyContentLine) {
  // Two line breaks in a row follow the headers' blank line: the empty content ends with its own,
  // just as "P" does above.
  const auto body = build_multipart("B", {}, "file", "e", "text/plain", {});
  EXPECT_EQ(text_of(body),
            "--B\r\n"
            "Content-Disposition: form-data; name=\"file\"; filename=\"e\"\r\n"
            "Content-Type: text/plain\r\n\r\n"
            "\r\n"
            "--B--\r\n");
}

// Values sit between the blank line and the next boundary, not inside quotes, so they are not
// escaped the way names are.
TEST(BuildMultipart, ValuesGoInUnchanged) {
  const std::vector<MultipartField> fields{{"note", "a \"b\"\r\nc%22"}};
  const auto body = build_multipart("B", fields, "f", "n", "t", {});
  EXPECT_NE(text_of(body).find("\r\n\r\na \"b\"\r\nc%22\r\n--B\r\n"), std::string::npos);
}

struct NameCase {
  std::string name;
  std::string written;
};

// GoogleTest finds this through the argument's namespace. It prints the escaped form, which keeps
// a failing case on one line.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.written; }

class MultipartNameTest : public testing::TestWithParam<NameCase> {};

// A name with a quote or a line break must not end its header or add parts.
TEST_P(MultipartNameTest, FileNameCannotLeaveItsQuotes) {
  const auto body = build_multipart("B", {}, "file", GetParam().name, "image/png", bytes_of("x"));
  EXPECT_EQ(text_of(body), "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                               GetParam().written +
                               "\"\r\nContent-Type: image/png\r\n\r\nx\r\n--B--\r\n");
}

TEST_P(MultipartNameTest, FieldNamesCannotLeaveTheirQuotes) {
  // The same name goes to a plain field and to the file part, so both places that write a name are
  // covered.
  const std::vector<MultipartField> fields{{GetParam().name, "v"}};
  const auto body = build_multipart("B", fields, GetParam().name, "f", "t", {});
  EXPECT_EQ(text_of(body), "--B\r\nContent-Disposition: form-data; name=\"" + GetParam().written +
                               "\"\r\n\r\nv\r\n"
                               "--B\r\nContent-Disposition: form-data; name=\"" +
                               GetParam().written +
                               "\"; filename=\"f\"\r\nContent-Type: t\r\n\r\n\r\n--B--\r\n");
}

// A quote becomes %22, a carriage return %0D and a line feed %0A, each by itself, as the lone "\n"
// shows. The literal around \xBC is split because the hex escape would otherwise take in the "c"
// after it.
INSTANTIATE_TEST_SUITE_P(
    Names, MultipartNameTest,
    testing::Values(
        NameCase{"plain.png", "plain.png"}, NameCase{"a\"b.png", "a%22b.png"},
        NameCase{"x.png\"\r\nContent-Type: text/html", "x.png%22%0D%0AContent-Type: text/html"},
        NameCase{"x\r\n--B\r\nContent-Disposition: form-data; name=\"admin\"\r\n\r\n1",
                 "x%0D%0A--B%0D%0AContent-Disposition: form-data; name=%22admin%22%0D%0A%0D%0A1"},
        NameCase{"\n", "%0A"},
        // Everything else stays as it is, percent signs and non-ASCII included.
        NameCase{"100%.png", "100%.png"},
        NameCase{"Br\xC3\xBC"
                 "cke; x=y.png",
                 "Br\xC3\xBC"
                 "cke; x=y.png"},
        NameCase{"tab\there\\", "tab\there\\"}));

TEST(RandomBoundary, HasPrefixAndTwentyFourLowerHexDigits) {
  for (int i = 0; i < 64; ++i) {
    const std::string boundary = random_boundary();
    // 16 characters of prefix plus 24 digits make 40. This has to hold first: on a string of just
    // 16 characters the digit search below would find nothing wrong.
    ASSERT_EQ(boundary.size(), 40U);
    EXPECT_TRUE(boundary.starts_with("----tavrboundary"));
    EXPECT_EQ(boundary.find_first_not_of("0123456789abcdef", 16), std::string::npos) << boundary;
  }
}

TEST(RandomBoundary, IsFreshEveryTime) {
  std::set<std::string> seen;
  std::set<char> digits;
  for (int i = 0; i < 256; ++i) {
    const std::string boundary = random_boundary();
    EXPECT_TRUE(seen.insert(boundary).second) << "repeated: " << boundary;
    // Skips the 16 prefix characters, whose letters would otherwise count as digits.
    digits.insert(boundary.begin() + 16, boundary.end());
  }
  // 6144 random hex digits: every one of the 16 shows up (a fixed or narrow source would not).
  EXPECT_EQ(digits.size(), 16U);
}

TEST(MakeMultipartBody, HeaderNamesTheBoundaryOfTheBody) {
  const std::vector<MultipartField> fields{{"conversation_id", "42"}};
  const std::string content = "PNG";
  // The file part only views content, which therefore stays a named string for both calls.
  const MultipartFile file{"file", "me.png", "image/png", bytes_of(content)};
  const MultipartBody first = make_multipart_body(fields, file).value();
  const MultipartBody second = make_multipart_body(fields, file).value();

  const std::string prefix = "multipart/form-data; boundary=";
  ASSERT_TRUE(first.content_type.starts_with(prefix));
  const std::string boundary = first.content_type.substr(prefix.size());
  // Each call draws its own boundary, so the expected body can only be built from the one
  // announced in the header.
  EXPECT_EQ(first.body,
            build_multipart(boundary, fields, "file", "me.png", "image/png", bytes_of(content)));
  EXPECT_NE(first.content_type, second.content_type);
}

// The content type has no quotes to stay inside: a line break in it would
// start header lines of its own.
TEST(MakeMultipartBody, RefusesAContentTypeWithALineBreak) {
  for (const char* content_type : {"image/png\r\nX-Injected: 1", "a\nb", "a\r", "\n"}) {
    const MultipartFile file{"file", "a.png", content_type, bytes_of("x")};
    const auto body = make_multipart_body({}, file);
    ASSERT_FALSE(body.has_value()) << content_type;
    EXPECT_EQ(body.error(), "the content type of the file part holds a line break");
  }
  // A tab is a control character but cannot start a new header line, so it is let through.
  const MultipartFile tab{"file", "a.png", "image/png;\tq=1", bytes_of("x")};
  EXPECT_TRUE(make_multipart_body({}, tab).has_value());
}

}  // namespace
}  // namespace multipart_test
