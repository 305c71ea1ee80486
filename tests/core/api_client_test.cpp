// The REST request path against the stand-in server over loopback.
#include "net/api_client.hpp"
#include "json/limited.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "allocation_probe.hpp"
#include "diag.hpp"
#include "server/stand_in_server.hpp"
#include "server/test_pki.hpp"

namespace api_client_test {
namespace {

using namespace tavrin_core::net::api_client;
using tavrin_test::Override;
using tavrin_test::StandInServer;

// The handler is registered under this name and called by it, so the two sides cannot drift apart;
// it also appears in the expected query as mod=messenger-external/echo.
constexpr const char* kModule = "messenger-external";

// GoogleTest builds a new fixture object for every test, so each test has its own server and
// request log. Checks such as "0 requests" or "100 requests" rely on that.
class ApiClientTest : public testing::Test {
 protected:
  void SetUp() override {
    // The diagnostic log is reached through free functions and not through the fixture, so entries
    // left by an earlier test in the same process would break the checks on its size.
    tavrin_core::diag::leeren();
    // The token has to match the default argument of client(), which is what most calls
    // authenticate with.
    user_ =
        server_.state().add_user({.username = "anna", .display_name = "Anna", .token = "tok-anna"});
    // Answers with what it was given, so tests see the decoded request.
    server_.actions().add(kModule, "echo",
                          {false, [](tavrin_test::ActionContext& ctx) {
                             // The integer in "n" is relied on elsewhere: the gzip test reads it
                             // back, and the typed decoding test needs a value that is not a list.
                             return tavrin_test::ActionResult::ok({{"body", ctx.body}, {"n", 1}});
                           }});
  }

  // Passing std::nullopt gives a client without a token, which differs from holding a token and
  // calling with use_auth false; the authorization test covers both.
  ApiClient client(std::optional<std::string> token = "tok-anna") const {
    return ApiClient::with_token(server_.base_url(), std::move(token));
  }

  // Overrides what the server answers for an action. Tests that script several answers in turn set
  // .times = 1, so that one call uses up the entry and the next script() starts from the
  // registered handler.
  void script(Override entry, const char* action = "echo") {
    server_.script_action(kModule, action, std::move(entry));
  }

  // The leading false selects GET, true would select POST; the GET and POST tests pin this down
  // through the method the server saw.
  ApiResult<Json> call_echo(const ApiClient& api, bool use_auth = true) const {
    return api.call_value(false, "echo", kModule, {}, std::nullopt, use_auth);
  }

  StandInServer server_;
  tavrin_test::User user_;
};

// Checks for success first, because error() has a meaning only on a failed result. That lets it be
// streamed into any assertion, whichever way the call went.
std::string error_text(const ApiResult<Json>& result) {
  return result ? "no error" : describe(result.error());
}

TEST_F(ApiClientTest, GetCarriesFormEncodedQueryLanguageAndToken) {
  // Each value exercises one encoding rule: the space becomes "+", "&" becomes %26, the two UTF-8
  // bytes of the umlaut become %C3%B6, "~" becomes %7E as form encoding wants, and "-5" passes
  // unchanged.
  auto result = client().call_value(
      false, "echo", kModule, {{"q", "a b&c"}, {"name", "J\xC3\xB6rg"}, {"n", "-5"}, {"t", "a~b"}},
      std::nullopt, true);
  ASSERT_TRUE(result) << error_text(result);
  const auto sent = server_.requests().last().value();
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.path, "/api.php");
  // The whole string is compared, so the order counts too: mod and area come first, with the slash
  // in mod left bare, then the parameters in the order given.
  EXPECT_EQ(sent.raw_query,
            "mod=messenger-external/echo&area=frontend&q=a+b%26c&name=J%C3%B6rg&n=-5&t=a%7Eb");
  EXPECT_EQ(sent.header("Accept-Language"), "de");
  EXPECT_EQ(sent.header("Authorization"), "Bearer tok-anna");
  EXPECT_EQ(sent.header("Content-Type"), std::nullopt);
  EXPECT_EQ(sent.body, "");
}

TEST_F(ApiClientTest, PostSendsCompactJsonWithSortedKeys) {
  // The keys are deliberately out of order and the text holds escaped quotes, so the exact
  // comparison below shows sorting, missing whitespace and escaping at once.
  const Json body = Json::parse(R"({"zeta": 1, "body": "hi \"you\"", "alpha": [true, null]})");
  auto result = client().call_value(true, "echo", kModule, {}, body, true);
  ASSERT_TRUE(result) << error_text(result);
  const auto sent = server_.requests().last().value();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.raw_query, "mod=messenger-external/echo&area=frontend");
  EXPECT_EQ(sent.header("Content-Type"), "application/json");
  EXPECT_EQ(sent.body, R"({"alpha":[true,null],"body":"hi \"you\"","zeta":1})");
  // The server parsed the body back into an equal value, so the compact form lost nothing.
  EXPECT_EQ(result.value()["body"], body);
}

TEST_F(ApiClientTest, AuthorizationOnlyWhenAskedForAndSet) {
  struct Case {
    std::optional<std::string> token;
    bool use_auth;
    std::optional<std::string> header;
  };
  // All four combinations of token and use_auth are run; only the one with both yields the header.
  // The language header must be there in each.
  for (const Case& c : {Case{"tok-anna", true, "Bearer tok-anna"}, Case{"tok-anna", false, {}},
                        Case{std::nullopt, true, {}}, Case{std::nullopt, false, {}}}) {
    ASSERT_TRUE(call_echo(client(c.token), c.use_auth));
    const auto sent = server_.requests().last().value();
    EXPECT_EQ(sent.header("Authorization"), c.header);
    EXPECT_EQ(sent.header("Accept-Language"), "de");
  }
}

TEST_F(ApiClientTest, BaseUrlLosesTrailingSlashesOnly) {
  // The client appends "/api.php" itself, so slashes left in place would give "/sub////api.php";
  // the path component "/sub" has to survive the trimming.
  auto api = ApiClient::with_token(server_.base_url() + "/sub///", std::nullopt);
  EXPECT_EQ(api.base_url(), server_.base_url() + "/sub");
  (void)call_echo(api);
  EXPECT_EQ(server_.requests().last().value().path, "/sub/api.php");

  // Nothing but slashes trims down to an empty base, which names no host. The call must then come
  // back as a Network error and not throw or crash.
  auto empty = ApiClient::with_token("///", std::nullopt);
  EXPECT_EQ(empty.base_url(), "");
  auto result = call_echo(empty);
  ASSERT_FALSE(result);
  EXPECT_TRUE(std::holds_alternative<Network>(result.error())) << error_text(result);
}

// One response body and its expected outcome. The table fills the fields by position, so a new
// field belongs at the end, with a default.
struct EnvelopeCase {
  const char* name;
  std::string body;
  std::optional<Json> data;  // none: an error of `kind`
  std::size_t kind = 0;      // index into ApiError
  std::string message;       // checked for Server
  // The largest bodies are built when their case runs: the program evaluates
  // every case table at start, and it starts once per suite.
  std::string (*build_body)() = nullptr;
};

class EnvelopeTest : public ApiClientTest, public testing::WithParamInterface<EnvelopeCase> {};

TEST_P(EnvelopeTest, ClassifiesAcceptedBodies) {
  const auto& c = GetParam();
  // build_body wins over body when it is set. It is a plain function pointer, so the lambda in the
  // table must not capture anything.
  script({.body = c.build_body ? c.build_body() : c.body});
  auto result = call_echo(client());
  // This asks whether the optional is filled, not whether the JSON is null: the "NoData" case
  // holds a JSON null and so expects success with a null value.
  if (c.data) {
    ASSERT_TRUE(result) << error_text(result);
    EXPECT_EQ(result.value(), *c.data);
  } else {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().index(), c.kind) << error_text(result);
    // Only Server carries a text that the table spells out; for Decoding the index check above is
    // the whole test.
    if (const auto* server = std::get_if<Server>(&result.error())) {
      EXPECT_EQ(server->message, c.message);
    }
  }
}

// Zero-based positions of the alternatives in the ApiError variant. Reordering or inserting
// alternatives there means adjusting these numbers.
constexpr std::size_t kServer = 5, kNetwork = 6, kDecoding = 7;
const std::string kRejected = "Der Server hat die Anfrage abgelehnt.";

// An accepted envelope whose deepest array sits at `depth`, the envelope at 1.
std::string nested_envelope(std::size_t depth) {
  // The envelope takes level 1, which leaves depth - 1 arrays: depth 3 gives
  // {"success":true,"data":[[]]}. The depth must be at least 2, since 1 leaves "data" without a
  // value and 0 wraps around in the unsigned subtraction.
  return R"({"success":true,"data":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') +
         "}";
}

// The expected value for nested_envelope(levels + 1). The empty array is already the first level,
// so the loop starts at 1: levels 3 wraps twice and gives [[[]]].
Json nested_arrays(std::size_t levels) {
  Json value = Json::array();
  for (std::size_t level = 1; level < levels; ++level) value = Json::array({std::move(value)});
  return value;
}

// Success may be true, the number 1 or the text "true" in any case tried; other values, a missing
// field or a non-object are a Server refusal, while text that is not valid JSON is Decoding. The
// NUL bodies need explicit lengths because a plain literal would end at the NUL: 25 characters of
// JSON plus the NUL make 26, and 7 more for "garbage" make 33. The names become part of the test
// names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Bodies, EnvelopeTest,
    testing::Values(
        EnvelopeCase{"True", R"({"success":true,"data":{"x":1}})", Json{{"x", 1}}},
        EnvelopeCase{"UpperCaseText", R"( {"success":"TRUE","data":[1]} )", Json::array({1})},
        EnvelopeCase{"NumberOne", R"({"success":1,"data":"x","extra":2})", Json("x")},
        EnvelopeCase{"NoData", R"({"success":true})", Json(nullptr)},
        EnvelopeCase{"InvalidUtf8Replaced", "{\"success\":true,\"data\":\"a\xff\"}",
                     Json("a\xEF\xBF\xBD")},
        EnvelopeCase{"Yes", R"({"success":"yes"})", std::nullopt, kServer, kRejected},
        EnvelopeCase{"Zero", R"({"success":0,"data":1})", std::nullopt, kServer, kRejected},
        EnvelopeCase{"Missing", R"({"data":1})", std::nullopt, kServer, kRejected},
        EnvelopeCase{"NotAnObject", R"([true])", std::nullopt, kServer, kRejected},
        EnvelopeCase{"UnknownText", R"({"success":false,"error":"Secret raw detail 42"})",
                     std::nullopt, kServer, kRejected},
        EnvelopeCase{"Empty", "", std::nullopt, kDecoding},
        EnvelopeCase{"Html", "<html><body>Bad gateway</body></html>", std::nullopt, kDecoding},
        EnvelopeCase{"TrailingGarbage", R"({"success":true} x)", std::nullopt, kDecoding},
        EnvelopeCase{"ByteOrderMark", "\xEF\xBB\xBF{\"success\":true}", std::nullopt, kDecoding},
        // The JSON reader would stop at the NUL and accept what came before it.
        EnvelopeCase{"NulThenGarbage", std::string("{\"success\":true,\"data\":1}\0garbage", 33),
                     std::nullopt, kDecoding},
        EnvelopeCase{"NulAtTheEnd", std::string("{\"success\":true,\"data\":1}\0", 26),
                     std::nullopt, kDecoding},
        EnvelopeCase{"NumberOutOfRange", R"({"success":true,"data":1e999})", std::nullopt,
                     kDecoding},
        // The live frames' depth limit holds for answers too.
        EnvelopeCase{"NestedToTheLimit", nested_envelope(tavrin_core::json::kServerJsonDepthLimit),
                     nested_arrays(tavrin_core::json::kServerJsonDepthLimit - 1)},
        EnvelopeCase{"NestedPastTheLimit",
                     nested_envelope(tavrin_core::json::kServerJsonDepthLimit + 1), std::nullopt,
                     kDecoding},
        EnvelopeCase{"NestedAMillionDeep",
                     {},
                     std::nullopt,
                     kDecoding,
                     {},
                     [] { return nested_envelope(1'000'000); }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ApiClientTest, RejectedEnvelopeLogsRawTextButNeverReturnsIt) {
  script({.body = R"({"success":false,"error":"Secret raw detail 42"})", .times = 1});
  auto result = call_echo(client());
  ASSERT_FALSE(result);
  // The caller gets a fixed text instead, since the raw one may hold details not meant for the
  // user; the log below is where it goes.
  EXPECT_EQ(describe(result.error()).find("Secret"), std::string::npos);
  const auto log = tavrin_core::diag::protokoll();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kontext, "Envelope");
  EXPECT_EQ(log[0].text, "Secret raw detail 42");
  EXPECT_FALSE(log[0].bekannt);

  script({.body = R"({"success":false})", .times = 1});
  ASSERT_FALSE(call_echo(client()));
  // The log is not cleared between the two calls, so a size that is still 1 means the second
  // refusal added nothing.
  EXPECT_EQ(tavrin_core::diag::protokoll().size(), 1u) << "no text, no entry";
}

// The expected error is compared as a whole, so its text and its two-factor state count as well as
// its type.
struct StatusCase {
  const char* name;
  unsigned status;
  std::string body;
  ApiError expected;
  const char* logged_context = nullptr;  // an entry is expected under this context
  // Spaces appended when the case runs: every test process builds the table at start.
  std::size_t padding = 0;
};

class StatusTest : public ApiClientTest, public testing::WithParamInterface<StatusCase> {};

TEST_P(StatusTest, MapsErrorStatuses) {
  const auto& c = GetParam();
  // The padding is added after the body's own text; in the oversized case it is all there is, 11
  // MiB of spaces.
  script({.status = c.status, .body = c.body + std::string(c.padding, ' ')});
  auto result = call_echo(client());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), c.expected) << describe(result.error());
  const auto log = tavrin_core::diag::protokoll();
  // A null context is a claim too: nothing may have been logged, as for bodies without a readable
  // error text.
  if (c.logged_context) {
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kontext, c.logged_context);
  } else {
    EXPECT_TRUE(log.empty());
  }
}

// A server text with a known German counterpart. The table uses it with 401, 429 and 418 to show
// that the translation does not depend on the status.
const std::string kTokenInvalid = R"({"error":"Token invalid or expired."})";
const std::string kTokenInvalidDe = "Die Sitzung ist abgelaufen. Bitte neu anmelden.";

// Two-factor state counts only with 401; the same kind of field under 403 stays Forbidden. In
// "NulEndsNothing" the JSON is 37 characters, followed by a NUL and an "x", 39 in all: a reader
// stopping at the NUL would wrongly report TwoFactor. The oversized body keeps its status error,
// whereas an accepted answer past the size limit becomes Network.
INSTANTIATE_TEST_SUITE_P(
    Statuses, StatusTest,
    testing::Values(
        StatusCase{"Unauthorized", 401, kTokenInvalid, Unauthorized{kTokenInvalidDe}, "HTTP 401"},
        StatusCase{"UnauthorizedUnknownText", 401, R"({"error":"nope, raw"})",
                   Unauthorized{std::nullopt}, "HTTP 401"},
        StatusCase{"TwoFactor", 401,
                   R"({"error":"x","details":{"totp_state":"required","approval_available":true}})",
                   TwoFactor{std::nullopt, tavrin_login_client::Required{true}}, "HTTP 401"},
        StatusCase{"TwoFactorLegacyFlag", 401, R"({"details":{"requires_2fa":true}})",
                   TwoFactor{std::nullopt, tavrin_login_client::Required{false}}},
        StatusCase{"ByteOrderMarkIsNotJson", 401,
                   "\xEF\xBB\xBF{\"error\":\"x\",\"details\":{\"totp_state\":\"required\"}}",
                   Unauthorized{std::nullopt}},
        StatusCase{"NulEndsNothing", 401,
                   std::string("{\"details\":{\"totp_state\":\"required\"}}\0x", 39),
                   Unauthorized{std::nullopt}},
        StatusCase{"ForbiddenIgnoresState", 403, R"({"details":{"totp_state":"invalid"}})",
                   Forbidden{std::nullopt}},
        StatusCase{"NotFound", 404, "", NotFound{std::nullopt}},
        StatusCase{"RateLimited", 429, kTokenInvalid, RateLimited{kTokenInvalidDe}, "HTTP 429"},
        StatusCase{"TeapotKnownText", 418, kTokenInvalid, Server{kTokenInvalidDe}, "HTTP 418"},
        StatusCase{"TeapotUnknownText", 418, R"({"error":"brewing"})",
                   Server{"Server-Fehler (418)"}, "HTTP 418"},
        StatusCase{"HtmlError", 500, "<html>Internal Server Error</html>",
                   Server{"Server-Fehler (500)"}},
        StatusCase{"BadGatewayEmpty", 502, "", Server{"Server-Fehler (502)"}},
        StatusCase{"OversizedErrorBody", 500, "", Server{"Server-Fehler (500)"}, nullptr,
                   11u << 20}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ApiClientTest, TransportFailuresAreNetwork) {
  script({.drop_connection = true, .times = 1});
  auto dropped = call_echo(client());
  ASSERT_FALSE(dropped);
  EXPECT_TRUE(std::holds_alternative<Network>(dropped.error())) << error_text(dropped);

  // One byte past the limit of 10 MiB, which is 10,485,760 bytes.
  script({.body = std::string(10u * 1024 * 1024 + 1, 'x'), .times = 1});
  auto oversized = call_echo(client());
  ASSERT_FALSE(oversized);
  EXPECT_TRUE(std::holds_alternative<Network>(oversized.error())) << error_text(oversized);

  // The JSON is 25 characters long, so the spaces fill the body to exactly 10,485,760 bytes.
  // Trailing whitespace is legal JSON, so the answer must still decode.
  script({.body = R"({"success":true,"data":7})" + std::string(10u * 1024 * 1024 - 25, ' '),
          .times = 1});
  auto at_limit = call_echo(client());
  ASSERT_TRUE(at_limit) << error_text(at_limit);
  EXPECT_EQ(at_limit.value(), 7);

  // Port 1 on loopback, where normally nothing listens, so the connection is refused at once.
  auto refused = call_echo(ApiClient::with_token("http://127.0.0.1:1", std::nullopt));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(std::holds_alternative<Network>(refused.error()));
}

TEST_F(ApiClientTest, GzipBodiesAreDecoded) {
  // Only the encoding is overridden; the content still comes from the echo handler, which is why
  // "n" can be checked below.
  script({.gzip = true, .times = 1});
  auto result = call_echo(client());
  ASSERT_TRUE(result) << error_text(result);
  EXPECT_EQ(result.value()["n"], 1);
  EXPECT_EQ(server_.requests().last()->header("Accept-Encoding"), "gzip");
}

// The two chains sit on either side of the limit, so a count that is off by one fails one of them.
TEST_F(ApiClientTest, FollowsFiveRedirectsButNotSix) {
  script({.redirect = tavrin_test::RedirectChain{.hops = 5}, .times = 1});
  auto five = call_echo(client());
  ASSERT_TRUE(five) << error_text(five);

  script({.redirect = tavrin_test::RedirectChain{.hops = 6}, .times = 1});
  auto six = call_echo(client());
  ASSERT_FALSE(six);
  EXPECT_TRUE(std::holds_alternative<Network>(six.error())) << error_text(six);
}

TEST_F(ApiClientTest, TokenNeverFollowsARedirect) {
  StandInServer other;
  other.actions().add(kModule, "echo", {false, [](tavrin_test::ActionContext&) {
                                          return tavrin_test::ActionResult::ok(1);
                                        }});
  for (const std::string& origin : {std::string(), other.base_url()}) {
    // Both rounds share the same servers, so the logs are emptied to count the requests of this
    // round alone.
    server_.requests().clear();
    other.requests().clear();
    script(
        {.redirect = tavrin_test::RedirectChain{.hops = 2, .status = 307, .final_origin = origin},
         .times = 1});
    auto result = call_echo(client());
    ASSERT_TRUE(result) << error_text(result);
    auto all = server_.requests().all();
    // The first server's requests go in front, which makes front() the original request, the one
    // that may carry the token. Two hops and the final answer make three requests in total.
    for (const auto& r : other.requests().all()) all.push_back(r);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all.front().header("Authorization"), "Bearer tok-anna");
    // Starts at 1 to skip the original request. The language header must survive each hop, so
    // dropping every header along with the token would fail here.
    for (std::size_t i = 1; i < all.size(); ++i) {
      EXPECT_EQ(all[i].header("Authorization"), std::nullopt) << "hop " << i;
      EXPECT_EQ(all[i].header("Accept-Language"), "de") << "hop " << i;
    }
  }
}

// A 401 means the token was refused only where the token went: one from
// the end of a redirect (another origin, or the same one, which the token
// does not follow either) reports the server's refusal, never Unauthorized.
TEST_F(ApiClientTest, ARefusalWhereTheTokenNeverWentIsNoUnauthorized) {
  StandInServer other;
  other.actions().add(kModule, "echo", {false, [](tavrin_test::ActionContext&) {
                                          return tavrin_test::ActionResult::error(
                                              401, "Invalid bearer token.");
                                        }});
  // Takes the place of the echo handler from SetUp, so the fixture's own server now refuses as
  // well.
  server_.actions().add(kModule, "echo", {false, [](tavrin_test::ActionContext&) {
                                            return tavrin_test::ActionResult::error(
                                                401, "Invalid bearer token.");
                                          }});
  struct Case {
    const char* name;
    std::optional<tavrin_test::RedirectChain> redirect;
    bool unauthorized;
  };
  const std::string elsewhere = other.base_url();
  for (const Case& c :
       {Case{"refused by the own server", std::nullopt, true},
        Case{"302 to another origin",
             tavrin_test::RedirectChain{.hops = 1, .status = 302, .final_origin = elsewhere},
             false},
        Case{"302 within the origin", tavrin_test::RedirectChain{.hops = 1, .status = 302},
             false}}) {
    SCOPED_TRACE(c.name);
    // Without a chain the request goes straight to the refusing handler, the one case where the
    // token really reached the server that said no.
    if (c.redirect) script({.redirect = *c.redirect, .times = 1});
    auto result = call_echo(client());
    ASSERT_FALSE(result);
    EXPECT_EQ(std::holds_alternative<Unauthorized>(result.error()), c.unauthorized)
        << error_text(result);
    if (!c.unauthorized) {
      EXPECT_TRUE(std::holds_alternative<Server>(result.error()));
    }
  }
}

TEST_F(ApiClientTest, TypedWrappersDecodeOrReportDecoding) {
  auto ok = client().call_value(false, "echo", kModule, {}, std::nullopt, true);
  ASSERT_TRUE(ok);
  // The call itself succeeds; the failure comes from asking for a list where the answer holds the
  // integer 1.
  auto as_list = decode<std::vector<int>>(ok.value()["n"]);
  ASSERT_FALSE(as_list);
  EXPECT_EQ(std::get<Decoding>(as_list.error()).message,
            "invalid type: integer `1`, expected a sequence");
  EXPECT_EQ(decode<std::vector<int>>(Json::parse("[1,2]")).value(), (std::vector<int>{1, 2}));
}

TEST_F(ApiClientTest, CopiesShareTheAgentAcrossThreads) {
  const ApiClient api = client();
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    // Capturing api by value gives each thread its own copy, which is the point of the test. The
    // counter is shared by reference and has to be atomic.
    threads.emplace_back([api, &failures] {
      for (int i = 0; i < 25; ++i)
        if (!api.call_value(false, "echo", kModule, {{"i", std::to_string(i)}}, std::nullopt, true))
          ++failures;
    });
  }
  // All threads must be joined before the counter is read, and before the vector goes away:
  // destroying a joinable std::thread ends the program.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  // 4 threads times 25 calls; a lost or repeated request would change the count.
  EXPECT_EQ(server_.requests().size(), 100u);
}

TEST_F(ApiClientTest, ErrorTextsQuoteOnlyABoundedPieceOfTheServersContent) {
  const std::string huge(1u << 20, 'x');
  struct Case {
    const char* name;
    std::string body;
  };
  // The two bodies fail at different stages, one in the JSON parser and one in the typed decoder,
  // and both messages would otherwise quote about a million characters.
  for (const Case& c :
       {Case{"unterminated string", "{\"success\":true,\"data\":\"" + huge},
        Case{"string where a list belongs", R"({"success":true,"data":")" + huge + R"("})"}}) {
    SCOPED_TRACE(c.name);
    script({.body = c.body, .times = 1});
    auto result = client().get<std::vector<int>>("echo", {});
    ASSERT_FALSE(result);
    const auto* decoding = std::get_if<Decoding>(&result.error());
    ASSERT_NE(decoding, nullptr) << describe(result.error()).substr(0, 200);
    EXPECT_LE(decoding->message.size(), 1000u);
    // The ellipsis directly after the quoted text shows that it was cut, not left out.
    EXPECT_NE(decoding->message.find("xxx\u2026"), std::string::npos) << decoding->message;
  }
  // The decoder's own words around the quote stay whole.
  script({.body = R"({"success":true,"data":")" + huge + R"("})", .times = 1});
  auto result = client().get<std::vector<int>>("echo", {});
  ASSERT_FALSE(result);
  // The quote keeps exactly 200 characters, and the closing quotation mark and the expectation
  // still follow it.
  EXPECT_EQ(std::get<Decoding>(result.error()).message,
            "invalid type: string \"" + std::string(200, 'x') + "\u2026\", expected a sequence");
}

// A view without ownership: the text must outlive the span. The string literal passed below lives
// for the whole program.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST_F(ApiClientTest, MultipartContentTypeWithALineBreakIsRefusedUnsent) {
  // CR and LF together, LF alone and CR alone are all tried, because each could end the header
  // line early and let the rest pass as a header of its own.
  for (const char* content_type : {"image/png\r\nX-Injected: 1", "image/png\n", "image/png\rx"}) {
    const MultipartFile file{"file", "a.png", content_type, bytes_of("PNG")};
    auto result = client().call_multipart("echo", {}, file);
    ASSERT_FALSE(result);
    const auto* network = std::get_if<Network>(&result.error());
    ASSERT_NE(network, nullptr) << error_text(result);
    // Network also covers failed connections, so the message has to show that the content type was
    // the reason.
    EXPECT_NE(network->message.find("content type"), std::string::npos) << network->message;
  }
  EXPECT_EQ(server_.requests().size(), 0u);
}

TEST_F(ApiClientTest, MultipartBodyIsHeldOnceWhileItIsSent) {
  // Without the sanitizer nothing is counted and the peak stays 0, so the upper bound below would
  // pass without testing anything.
  if (!test_support::AllocationProbe::available()) GTEST_SKIP() << "needs AddressSanitizer";
  // The content and the client are set up before the probe starts, so neither counts towards the
  // peak.
  const std::vector<std::uint8_t> content(4u << 20, 0x5A);
  const MultipartFile file{"file", "big.bin", "application/octet-stream", content};
  const ApiClient api = client();
  std::size_t peak = 0;
  {
    // The probe counts only this thread, so what the server's side allocates to receive the body
    // does not disturb the figure.
    const test_support::AllocationProbe probe;
    auto result = api.call_multipart("echo", {}, file);
    // Read straight after the call, while the probe is alive and before an assertion message could
    // allocate more.
    peak = probe.peak_bytes();
    ASSERT_TRUE(result) << error_text(result);
  }
  EXPECT_GT(server_.requests().last()->body.size(), content.size());
  // The bound is 6 MiB for 4 MiB of content: one assembled body fits with room for the framing and
  // small buffers, a second copy would reach 8 MiB.
  EXPECT_LT(peak, content.size() + content.size() / 2) << "the body was copied";
}

// Separate from ApiClientTest, as the server here needs its own TLS options.
class TlsTest : public testing::Test {
 protected:
  static std::string write_ca_file(const std::string& pem) {
    const std::string path = testing::TempDir() + "tavrin-test-ca.pem";
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before its path is handed out.
    std::ofstream(path) << pem;
    return path;
  }
};

TEST_F(TlsTest, PrivateCaIsRefusedUnlessTrustedLikeAnyTool) {
  const auto pki = tavrin_test::make_test_pki();
  StandInServer server(
      {.tls = tavrin_test::TlsOptions{pki.server_chain_pem(), pki.server_key_pem}});
  server.actions().add(kModule, "echo", {false, [](tavrin_test::ActionContext&) {
                                           return tavrin_test::ActionResult::ok(1);
                                         }});
  ASSERT_TRUE(server.base_url().starts_with("https://"));

  // Nothing has made the new CA known yet, so the handshake has to fail, and it surfaces as
  // Network like other transport failures.
  auto refused = ApiClient::with_token(server.base_url(), std::nullopt)
                     .call_value(false, "echo", kModule, {}, std::nullopt, false);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(std::holds_alternative<Network>(refused.error())) << error_text(refused);

  const std::string ca_file = write_ca_file(pki.ca_cert_pem);
  ASSERT_EQ(setenv("SSL_CERT_FILE", ca_file.c_str(), 1), 0);
  // A new client is built after the variable is set, so its trust store can take the file into
  // account.
  auto trusted = ApiClient::with_token(server.base_url(), std::nullopt)
                     .call_value(false, "echo", kModule, {}, std::nullopt, false);
  // Comes before the assertion, because a failing ASSERT leaves the test at once and the variable
  // would stay set for later tests in this process.
  unsetenv("SSL_CERT_FILE");
  ASSERT_TRUE(trusted) << error_text(trusted);
  EXPECT_EQ(trusted.value(), 1);
}

}  // namespace
}  // namespace api_client_test
