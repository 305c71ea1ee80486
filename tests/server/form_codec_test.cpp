/*
 * Checks the codec's public functions on literal inputs, without a server. Query parsing runs as a
 * table of raw strings and expected pairs; the other tests cover decoding, encoding, the boundary
 * parameter, and accepted and refused multipart bodies.
 */
#include "server/form_codec.hpp"

#include <gtest/gtest.h>

namespace tavrin_test {
namespace form_codec_test {
namespace {

// expected is an ordered list, so a case also fixes the order of pairs and keeps repeated keys.
struct QueryCase {
  const char* raw;
  QueryPairs expected;
};

class ParseQuery : public testing::TestWithParam<QueryCase> {};

TEST_P(ParseQuery, DecodesPairsInOrder) {
  EXPECT_EQ(parse_query(GetParam().raw), GetParam().expected);
}

// The cases cover separators hidden by encoding, repeated keys, empty segments, broken escapes and
// a second = in a value: "k%3D=v%3Dw=x" splits at the first literal =, then decodes to "k=" and
// "v=w=x".
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseQuery,
    testing::Values(QueryCase{"mod=messenger-external/me&area=frontend",
                              {{"mod", "messenger-external/me"}, {"area", "frontend"}}},
                    QueryCase{"q=a+b%26c&q=%C3%BC", {{"q", "a b&c"}, {"q", "\xC3\xBC"}}},
                    QueryCase{"b=2&a=1&b=3", {{"b", "2"}, {"a", "1"}, {"b", "3"}}},
                    QueryCase{"&&flag&x=", {{"flag", ""}, {"x", ""}}},
                    QueryCase{"bad=%zz%4&tail=%", {{"bad", "%zz%4"}, {"tail", "%"}}},
                    QueryCase{"k%3D=v%3Dw=x", {{"k=", "v=w=x"}}}, QueryCase{"", {}}));

TEST(PercentDecode, KeepsPlusUnlessAskedToTurnItIntoSpace) {
  EXPECT_EQ(percent_decode("a+b%2Bc", false), "a+b+c");
  EXPECT_EQ(percent_decode("a+b%2Bc", true), "a b+c");
  EXPECT_EQ(percent_decode("a%20b%2Fc", false), "a b/c");
}

TEST(FormEncode, EncodesLikeTheFormSerializer) {
  EXPECT_EQ(form_encode("a b&c"), "a+b%26c");
  EXPECT_EQ(form_encode("*-._~/"), "*-._%7E%2F");
  // A round trip: the value is encoded as "%C3%BC+%2B%25", so the space and the real plus stay
  // distinct.
  EXPECT_EQ(parse_query("x=" + form_encode("ü +%"))[0].second, "ü +%");
}

TEST(MultipartBoundary, ReadsTheBoundaryOfFormDataOnly) {
  EXPECT_EQ(multipart_boundary("multipart/form-data; boundary=----tavrboundaryab12"),
            "----tavrboundaryab12");
  EXPECT_EQ(multipart_boundary("Multipart/Form-Data; boundary=\"x y\""), "x y");
  EXPECT_EQ(multipart_boundary("multipart/mixed; boundary=x"), std::nullopt);
  EXPECT_EQ(multipart_boundary("multipart/form-data"), std::nullopt);
  EXPECT_EQ(multipart_boundary("multipart/form-data; boundary="), std::nullopt);
}

TEST(ParseMultipart, SplitsTextFieldsAndFileParts) {
  using namespace std::string_literals;
  // The s suffix on the last piece applies to the whole joined literal and keeps the NUL byte, at
  // which a const char* conversion would stop. The second part holds "\r\n--X", which looks like a
  // delimiter but does not match "--B".
  const std::string body =
      "--B\r\n"
      "Content-Disposition: form-data; name=\"upload_id\"\r\n\r\n"
      "u-1\r\n"
      "--B\r\n"
      "Content-Disposition: form-data; name=\"chunk\"; filename=\"chunk_0\"\r\n"
      "Content-Type: application/octet-stream\r\n\r\n"
      "\x00\r\n--X\xff\r\n"
      "--B--\r\n"s;
  const auto parts = parse_multipart(body, "B");
  ASSERT_TRUE(parts);
  ASSERT_EQ(parts->size(), 2u);
  EXPECT_EQ((*parts)[0].name, "upload_id");
  EXPECT_EQ((*parts)[0].filename, std::nullopt);
  EXPECT_EQ((*parts)[0].bytes, "u-1");
  EXPECT_EQ((*parts)[1].name, "chunk");
  EXPECT_EQ((*parts)[1].filename, "chunk_0");
  EXPECT_EQ((*parts)[1].content_type, "application/octet-stream");
  // The length 7 counts NUL, CR, LF, two dashes, X and 0xFF; the line break before "--B--" is not
  // content.
  EXPECT_EQ((*parts)[1].bytes, std::string("\x00\r\n--X\xff", 7));
}

// The blank line that ends the headers is followed at once by the delimiter's own line break, so
// the content has length 0.
TEST(ParseMultipart, EmptyFileContentIsAPartWithNoBytes) {
  const auto parts = parse_multipart(
      "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\n"
      "Content-Type: image/png\r\n\r\n\r\n--B--\r\n",
      "B");
  ASSERT_TRUE(parts);
  ASSERT_EQ(parts->size(), 1u);
  EXPECT_EQ((*parts)[0].bytes, "");
}

// One bad part rejects the whole body; no partial list is returned.
TEST(ParseMultipart, RejectsBrokenBodies) {
  for (const char* body : {
           "",
           "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nvalue",  // no closing line
           "--B\r\nContent-Disposition: form-data\r\n\r\nv\r\n--B--\r\n",     // no name
           "--B\r\nX-Other: 1\r\n\r\nv\r\n--B--\r\n",                         // no disposition
           "--Bjunk\r\n",
           "no delimiter at all",
       }) {
    EXPECT_FALSE(parse_multipart(body, "B")) << body;
  }
}

}  // namespace
}  // namespace tavrin_test
}  // namespace form_codec_test
