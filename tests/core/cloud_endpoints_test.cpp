// The file-cloud endpoints over loopback against the stand-in server: the keys
// each sends in their order, errors passed through unchanged, undecodable
// answers, and the thumbnail's raw, bounded download.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "api/cloud.hpp"
#include "endpoint_test_support.hpp"

namespace cloud_endpoints_test {
namespace {

using namespace tavrin_core::net::api_client;
using namespace tavrin_test::endpoints;
using tavrin_test::Override;

// Data every record of these endpoints can be read from.
constexpr const char* kUniversalAnswer =
    R"({"success":true,"data":{"message":{},"files":[],"folder":{}}})";

// Shared base for the plain tests and the parameterised fixtures below. Those add
// WithParamInterface and not TestWithParam, which would bring in a second testing::Test base.
class CloudEndpointsTest : public EndpointTest {};

// ---- keys sent, in their order ----

class CloudEndpointKeys : public CloudEndpointsTest,
                          public testing::WithParamInterface<SentCase> {};

// The same answer serves every row because only the request matters here. It has the members that
// the different records look for, and the calls in the table discard their results.
TEST_P(CloudEndpointKeys, SendsTheKeysInOrder) { expect_sent(GetParam(), kUniversalAnswer); }

// Each row gives the action, the call, the HTTP method, the query after the common part and the
// body. An optional text passed as nullopt adds no key, but one made of blanks is sent. List
// numbers go out unchanged even when negative, while a parent or target folder of zero or less is
// left out. In queries a space becomes + and the slash %2F, the asterisk stays, and Ü becomes its
// two UTF-8 bytes %C3%9C. Body keys come out in alphabetical order, so conversation_id precedes
// file_id whatever the argument order.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloudEndpointKeys,
    testing::Values(
        SentCase{"Status", "cloud_status", [](const ApiClient& c) { (void)api::cloud_status(c); },
                 "GET", "", ""},
        SentCase{"ListTop", "cloud_list",
                 [](const ApiClient& c) {
                   (void)api::cloud_list(c, 0, 200, 0, std::nullopt, std::nullopt);
                 },
                 "GET", "&folder_id=0&limit=200&offset=0", ""},
        SentCase{"ListEmptySearchAndFilterLeftOut", "cloud_list",
                 [](const ApiClient& c) { (void)api::cloud_list(c, 3, 50, 100, "", ""); }, "GET",
                 "&folder_id=3&limit=50&offset=100", ""},
        SentCase{"ListBlankSearchSent", "cloud_list",
                 [](const ApiClient& c) { (void)api::cloud_list(c, 3, 50, 0, " ", std::nullopt); },
                 "GET", "&folder_id=3&limit=50&offset=0&search=+", ""},
        SentCase{
            "ListSearchThenFilter", "cloud_list",
            [](const ApiClient& c) { (void)api::cloud_list(c, 7, 20, 40, "Übersicht", "image/*"); },
            "GET", "&folder_id=7&limit=20&offset=40&search=%C3%9Cbersicht&mime_filter=image%2F*",
            ""},
        SentCase{"ListFilterOnly", "cloud_list",
                 [](const ApiClient& c) {
                   (void)api::cloud_list(c, 7, 20, 0, std::nullopt, "Image/PNG");
                 },
                 "GET", "&folder_id=7&limit=20&offset=0&mime_filter=Image%2FPNG", ""},
        SentCase{"ListNegativeNumbersUnchanged", "cloud_list",
                 [](const ApiClient& c) {
                   (void)api::cloud_list(c, -2, -1, -5, std::nullopt, std::nullopt);
                 },
                 "GET", "&folder_id=-2&limit=-1&offset=-5", ""},
        SentCase{"SearchEmptyQueryStillSent", "cloud_search",
                 [](const ApiClient& c) { (void)api::cloud_search(c, "", 20, 0, std::nullopt); },
                 "GET", "&q=&limit=20&offset=0", ""},
        SentCase{"SearchWithFilter", "cloud_search",
                 [](const ApiClient& c) {
                   (void)api::cloud_search(c, " Plan B", 20, 40, "application/pdf");
                 },
                 "GET", "&q=+Plan+B&limit=20&offset=40&mime_filter=application%2Fpdf", ""},
        SentCase{"SearchEmptyFilterLeftOut", "cloud_search",
                 [](const ApiClient& c) { (void)api::cloud_search(c, "ab", 1, 2, ""); }, "GET",
                 "&q=ab&limit=1&offset=2", ""},
        SentCase{"Thumb", "cloud_thumb", [](const ApiClient& c) { (void)api::cloud_thumb(c, 5); },
                 "GET", "&file_id=5", ""},
        SentCase{
            "MkdirTop", "cloud_mkdir",
            [](const ApiClient& c) { (void)api::cloud_mkdir(c, "Neuer Ordner", std::nullopt); },
            "POST", "", R"({"name":"Neuer Ordner"})"},
        SentCase{"MkdirParentZeroLeftOut", "cloud_mkdir",
                 [](const ApiClient& c) { (void)api::cloud_mkdir(c, "x", 0); }, "POST", "",
                 R"({"name":"x"})"},
        SentCase{"MkdirNegativeParentLeftOut", "cloud_mkdir",
                 [](const ApiClient& c) { (void)api::cloud_mkdir(c, "x", -4); }, "POST", "",
                 R"({"name":"x"})"},
        SentCase{"MkdirParentAsNumber", "cloud_mkdir",
                 [](const ApiClient& c) { (void)api::cloud_mkdir(c, "Ärger ", 12); }, "POST", "",
                 R"({"name":"Ärger ","parent_id":12})"},
        SentCase{"MkdirEmptyName", "cloud_mkdir",
                 [](const ApiClient& c) { (void)api::cloud_mkdir(c, "", std::nullopt); }, "POST",
                 "", R"({"name":""})"},
        SentCase{"AttachWithoutCaption", "cloud_attach",
                 [](const ApiClient& c) { (void)api::cloud_attach(c, 4, 12, std::nullopt); },
                 "POST", "", R"({"conversation_id":12,"file_id":4})"},
        SentCase{"AttachEmptyCaptionLeftOut", "cloud_attach",
                 [](const ApiClient& c) { (void)api::cloud_attach(c, 4, 12, ""); }, "POST", "",
                 R"({"conversation_id":12,"file_id":4})"},
        SentCase{"AttachBlankCaptionKept", "cloud_attach",
                 [](const ApiClient& c) { (void)api::cloud_attach(c, 4, 12, "   "); }, "POST", "",
                 R"({"caption":"   ","conversation_id":12,"file_id":4})"},
        SentCase{"ShareEmptyTypeStillSent", "cloud_share",
                 [](const ApiClient& c) { (void)api::cloud_share(c, "", 9, 12, "", ""); }, "POST",
                 "", R"({"conversation_id":12,"item_id":9,"item_type":""})"},
        SentCase{"ShareWithoutOptions", "cloud_share",
                 [](const ApiClient& c) {
                   (void)api::cloud_share(c, "file", 9, 12, std::nullopt, std::nullopt);
                 },
                 "POST", "", R"({"conversation_id":12,"item_id":9,"item_type":"file"})"},
        SentCase{
            "ShareEverything", "cloud_share",
            [](const ApiClient& c) {
              (void)api::cloud_share(c, "folder", 9, 12, "edit", "2026-12-31 23:59:59");
            },
            "POST", "",
            R"({"conversation_id":12,"expires_at":"2026-12-31 23:59:59","item_id":9,"item_type":"folder","permission":"edit"})"},
        SentCase{
            "SaveBare", "cloud_save",
            [](const ApiClient& c) { (void)api::cloud_save(c, 33, std::nullopt, std::nullopt); },
            "POST", "", R"({"attachment_id":33})"},
        SentCase{"SaveFolderZeroAndEmptyNameLeftOut", "cloud_save",
                 [](const ApiClient& c) { (void)api::cloud_save(c, 33, 0, ""); }, "POST", "",
                 R"({"attachment_id":33})"},
        SentCase{"SaveNegativeFolderLeftOut", "cloud_save",
                 [](const ApiClient& c) { (void)api::cloud_save(c, 33, -7, std::nullopt); }, "POST",
                 "", R"({"attachment_id":33})"},
        SentCase{"SaveIntoFolderUnderName", "cloud_save",
                 [](const ApiClient& c) { (void)api::cloud_save(c, 33, 7, "Beleg März.pdf"); },
                 "POST", "", R"({"attachment_id":33,"folder_id":7,"name":"Beleg März.pdf"})"}),
    CaseName{});

// ---- error pass-through ----

std::vector<NamedCall> envelope_methods() {
  // The calls return different result types, so as_any_call brings them to one shape that yields
  // just the error, if there is one. The name beside each call must be the action that call
  // requests, because answers are scripted under that name. A new endpoint with an envelope
  // belongs in this list to get the shared error checks.
  return {
      {"cloud_status", as_any_call([](const ApiClient& c) { return api::cloud_status(c); })},
      {"cloud_list", as_any_call([](const ApiClient& c) {
         return api::cloud_list(c, 0, 50, 0, std::nullopt, std::nullopt);
       })},
      {"cloud_search", as_any_call([](const ApiClient& c) {
         return api::cloud_search(c, "ab", 50, 0, std::nullopt);
       })},
      {"cloud_mkdir",
       as_any_call([](const ApiClient& c) { return api::cloud_mkdir(c, "x", std::nullopt); })},
      {"cloud_attach",
       as_any_call([](const ApiClient& c) { return api::cloud_attach(c, 1, 2, std::nullopt); })},
      {"cloud_share", as_any_call([](const ApiClient& c) {
         return api::cloud_share(c, "file", 1, 2, std::nullopt, std::nullopt);
       })},
      {"cloud_save", as_any_call([](const ApiClient& c) {
         return api::cloud_save(c, 1, std::nullopt, std::nullopt);
       })},
  };
}

std::vector<NamedCall> every_method() {
  // Starts from the envelope calls and adds the thumbnail, which reads its body as raw bytes. It
  // therefore shares the status and connection errors with the others, but not the errors found
  // inside an envelope.
  auto methods = envelope_methods();
  methods.push_back(
      {"cloud_thumb", as_any_call([](const ApiClient& c) { return api::cloud_thumb(c, 1); })});
  return methods;
}

class CloudEndpointStatusErrors : public CloudEndpointsTest,
                                  public testing::WithParamInterface<ErrorCase> {};

TEST_P(CloudEndpointStatusErrors, PassThroughUnchanged) {
  // Runs one case against all eight calls, so an endpoint that treats a status in its own way
  // fails here.
  expect_passed_through(every_method(), GetParam());
}

// A known error text arrives translated inside the kind that fits its status. A body without such
// a text leaves nullopt for 401 and 429, while a 500 with HTML gets a fixed text naming the
// status. 507 has no kind of its own: it becomes Server like 500, but keeps its translated text,
// so the user can learn that storage is full.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloudEndpointStatusErrors,
    testing::Values(
        ErrorCase{"NotFoundTranslated",
                  {.status = 404,
                   .body = R"({"success":false,"error":"This file or folder is not available."})"},
                  NotFound{translated("This file or folder is not available.")}},
        ErrorCase{"Unauthorized", {.status = 401, .body = "{}"}, Unauthorized{std::nullopt}},
        ErrorCase{"ForbiddenTranslated",
                  {.status = 403,
                   .body = R"({"error":"You do not have permission for this cloud action."})"},
                  Forbidden{translated("You do not have permission for this cloud action.")}},
        ErrorCase{"RateLimited", {.status = 429, .body = ""}, RateLimited{std::nullopt}},
        ErrorCase{"ServerHtml",
                  {.status = 500, .body = "<html>oops</html>"},
                  Server{"Server-Fehler (500)"}},
        ErrorCase{
            "InsufficientStorageTranslated",
            {.status = 507,
             .body =
                 R"({"error":"There is not enough room left in your File Cloud. Free up space or ask for more."})"},
            Server{translated("There is not enough room left in your File Cloud. Free up "
                              "space or ask for more.")}}),
    CaseName{});

class CloudEndpointEnvelopeErrors : public CloudEndpointsTest,
                                    public testing::WithParamInterface<ErrorCase> {};

TEST_P(CloudEndpointEnvelopeErrors, PassThroughUnchanged) {
  // Leaves out the thumbnail, for which a refusal envelope without an error status is ordinary
  // content, as ThumbnailIsTheBodyAsSent checks.
  expect_passed_through(envelope_methods(), GetParam());
}

// No row sets a status, so the error has to come from the body alone. A refused envelope becomes
// Server: a known text is translated, and an unknown one such as "no such thing" is replaced by a
// general sentence instead of being shown. A body that is not JSON becomes Decoding.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloudEndpointEnvelopeErrors,
    testing::Values(ErrorCase{"EnvelopeRefused",
                              {.body = R"({"success":false,"error":"Invalid ID."})"},
                              Server{translated("Invalid ID.")}},
                    ErrorCase{"EnvelopeRefusedUnknownText",
                              {.body = R"({"success":false,"error":"no such thing"})"},
                              Server{"Der Server hat die Anfrage abgelehnt."}},
                    ErrorCase{"BodyNotJson", {.body = "<html></html>"}, Decoding{""}}),
    CaseName{});

TEST_F(CloudEndpointsTest, TransportFailureIsNetworkForEveryMethod) {
  for (const auto& method : every_method()) {
    // Scripted inside the loop and for one use, so each call meets its own dropped connection.
    script(method.action, {.drop_connection = true, .times = 1});
    const auto error = method.call(client());
    // Without an error there is nothing to dereference below, so the test has to stop here.
    ASSERT_TRUE(error.has_value()) << method.action;
    // Checks only the kind of error and leaves the transport's own wording open; the text is
    // printed on failure.
    EXPECT_TRUE(std::holds_alternative<Network>(*error))
        << method.action << ": " << describe(*error);
  }
}

// ---- undecodable answers ----

TEST_F(CloudEndpointsTest, UndecodableDataIsDecodingWithTheReadersText) {
  struct Case {
    const char* action;
    const char* body;
    AnyCall call;
    // The reader's text for the failure, which names what was found and what was expected.
    const char* message;
  };
  // The calls are named up front because several rows below use the same one with different
  // answers.
  const auto status = as_any_call([](const ApiClient& c) { return api::cloud_status(c); });
  const auto list = as_any_call(
      [](const ApiClient& c) { return api::cloud_list(c, 0, 50, 0, std::nullopt, std::nullopt); });
  const auto search = as_any_call(
      [](const ApiClient& c) { return api::cloud_search(c, "ab", 50, 0, std::nullopt); });
  const auto mkdir =
      as_any_call([](const ApiClient& c) { return api::cloud_mkdir(c, "x", std::nullopt); });
  const auto attach =
      as_any_call([](const ApiClient& c) { return api::cloud_attach(c, 1, 2, std::nullopt); });
  const auto share = as_any_call([](const ApiClient& c) {
    return api::cloud_share(c, "file", 1, 2, std::nullopt, std::nullopt);
  });
  const auto save = as_any_call(
      [](const ApiClient& c) { return api::cloud_save(c, 1, std::nullopt, std::nullopt); });
  // A missing data member reads as null, so {"success":true} fails with the same text that an
  // explicit null gives. Structs may also arrive as arrays, and then the length counts: eight
  // entries are too many for CloudStatus, and none are too few for the four members of
  // CloudShareResult. That result also needs its message when sent as an object. Wrong types
  // inside nested members, such as a number as a file name, fail the whole answer and are not
  // skipped.
  const std::vector<Case> cases{
      {"cloud_status", R"({"success":true})", status,
       "invalid type: null, expected struct CloudStatus"},
      {"cloud_status", R"({"success":true,"data":{"permissions":null}})", status,
       "invalid type: null, expected struct CloudPermissions"},
      {"cloud_status", R"({"success":true,"data":[true,null,{},{},{},null,null,1]})", status,
       "invalid length 8, expected fewer elements in array"},
      {"cloud_list", R"({"success":true,"data":{"files":null}})", list,
       "invalid type: null, expected a sequence"},
      {"cloud_list", R"({"success":true,"data":null})", list,
       "invalid type: null, expected struct CloudListing"},
      {"cloud_search", R"({"success":true,"data":{"files":[{"name":7}]}})", search,
       "invalid type: integer `7`, expected a string"},
      {"cloud_mkdir", R"({"success":true,"data":{"folder":null}})", mkdir,
       "invalid type: null, expected struct CloudFolder"},
      {"cloud_attach", R"({"success":true})", attach,
       "invalid type: null, expected struct Message"},
      {"cloud_attach", R"({"success":true,"data":{"context":5}})", attach,
       "invalid type: integer `5`, expected a string"},
      {"cloud_share",
       R"({"success":true,"data":{"shared_with":[1],"without_right":[],"failed":[]}})", share,
       "missing field `message`"},
      {"cloud_share", R"({"success":true,"data":[]})", share,
       "invalid length 0, expected struct CloudShareResult with 4 elements"},
      {"cloud_save", R"({"success":true,"data":{"file":null}})", save,
       "invalid type: null, expected struct CloudFile"},
      {"cloud_save", R"({"success":true,"data":{"quota":"voll"}})", save,
       "invalid type: string \"voll\", expected struct CloudQuota"},
  };
  for (const auto& c : cases) {
    // The call is wrapped in a lambda so that the helper decides when it runs, since the answer
    // has to be in place before the request goes out.
    expect_decoding_error(
        c.action, c.body, [&] { return c.call(client()); }, c.message);
  }
}

TEST_F(CloudEndpointsTest, RepeatedKeyInTheStatusCountsWithItsLastValue) {
  // Both values are valid and differ, so the result shows which one was taken. The reader for
  // cloud cards refuses a repeated key, whereas an endpoint's answer accepts it.
  script("cloud_status",
         {.body = R"({"success":true,"data":{"available":true,"available":false}})", .times = 1});
  const auto status = api::cloud_status(client());
  ASSERT_TRUE(status) << outcome(status);
  EXPECT_FALSE(status->available);
}

// ---- the thumbnail: raw bytes, bounded ----

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

TEST_F(CloudEndpointsTest, ThumbnailIsTheBodyAsSent) {
  // The length is explicit because the NUL after the first eight bytes would otherwise end the
  // string. Fifteen written bytes and the literal's closing NUL make 16, which is the most that
  // may be read from it.
  const std::string binary("\x89PNG\r\n\x1a\n\0\xff\xfe raw", 16);
  const std::string envelope = R"({"success":false,"error":"Invalid ID."})";
  struct Case {
    const char* name;
    Override answer;
    std::vector<std::uint8_t> expected;
  };
  // The gzipped row expects the unpacked bytes, so compression on the way is invisible to the
  // caller. The refusal envelope is returned as content and not as an error. The last row shows
  // that the bound is inclusive: a body of exactly kCloudThumbMaxBytes still passes.
  for (const auto& c : std::vector<Case>{
           {"BinaryKeptByteForByte", {.body = binary}, bytes_of(binary)},
           {"EmptyBodyIsEmpty", {.body = ""}, {}},
           {"EnvelopeIsJustBytes", {.body = envelope}, bytes_of(envelope)},
           {"Gzipped", {.body = binary, .gzip = true}, bytes_of(binary)},
           {"ExactlyAtTheBound",
            {.body = std::string(api::kCloudThumbMaxBytes, 'x')},
            std::vector<std::uint8_t>(api::kCloudThumbMaxBytes, 'x')},
       }) {
    // The rows are const, so the single-use limit goes onto a copy.
    Override answer = c.answer;
    answer.times = 1;
    script("cloud_thumb", answer);
    const auto thumb = api::cloud_thumb(client(), 5);
    ASSERT_TRUE(thumb) << c.name << ": " << outcome(thumb);
    EXPECT_EQ(thumb.value(), c.expected) << c.name;
  }
}

TEST_F(CloudEndpointsTest, ThumbnailBeyondTheBoundIsRefused) {
  // Built from the constant, so the expected text follows a change of the bound.
  const std::string expected =
      "response body exceeds " + std::to_string(api::kCloudThumbMaxBytes) + " bytes";
  // Compressed, the body is small on the wire: the bound holds for what it unpacks to.
  for (const bool gzip : {false, true}) {
    // One byte over the bound, the smallest size that must fail. A run of a single letter
    // compresses to a small fraction of that, so a check on the received bytes alone would let the
    // second pass through.
    script("cloud_thumb",
           {.body = std::string(api::kCloudThumbMaxBytes + 1, 'x'), .gzip = gzip, .times = 1});
    const auto thumb = api::cloud_thumb(client(), 5);
    ASSERT_FALSE(thumb) << "gzip " << gzip;
    // Both passes expect the same error with the same text, so the caller cannot tell whether the
    // body came compressed.
    EXPECT_EQ(thumb.error(), ApiError{Network{expected}}) << describe(thumb.error());
  }
}

TEST_F(CloudEndpointsTest, ThumbnailErrorBodiesAreReadAsText) {
  // An error body with bytes that are no UTF-8 must not hide its error text.
  script("cloud_thumb",
         {.status = 404,
          .body = "{\"error\":\"There is no preview for this file.\",\"x\":\"\xff\"}",
          .times = 1});
  // The same call keeps such bytes untouched in a successful answer; only for an error status is
  // the body searched for a text.
  const auto thumb = api::cloud_thumb(client(), 5);
  ASSERT_FALSE(thumb);
  // Compares the translated text as well as the kind. Had the stray \xff made the body unreadable,
  // NotFound would arrive without its text and the comparison would fail.
  EXPECT_EQ(thumb.error(), ApiError{NotFound{translated("There is no preview for this file.")}});
}

TEST_F(CloudEndpointsTest, ThumbnailWithoutTokenSendsNoAuthorization) {
  // Talks to the same server as the fixture's client but has no token, so the thumbnail request
  // can show what is sent without one.
  const auto anonymous = ApiClient::with_token(world_.server.base_url(), std::nullopt);
  script("cloud_thumb", {.body = "img", .times = 1});
  const auto thumb = api::cloud_thumb(anonymous, 5);
  // A missing token is no error on the client's side: the request still goes out and its answer is
  // used.
  ASSERT_TRUE(thumb) << outcome(thumb);
  const auto sent = last_request("cloud_thumb");
  EXPECT_FALSE(sent.header("Authorization").has_value());
  // The language header does not depend on the token, so a client without one still asks for
  // German.
  EXPECT_EQ(sent.header("Accept-Language"), "de");
}

}  // namespace
}  // namespace cloud_endpoints_test
