// The entry script, plain paths, the request log and scripted answers, driven
// through libcurl against the real server on loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "server/stand_in_server.hpp"
#include "server/test_http.hpp"
#include "server/test_pki.hpp"

namespace tavrin_test {
namespace http_test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kModule = "messenger-external";
// The token must equal the one the fixture gives to anna; requests without this header count as
// anonymous.
const std::string kAuth = "Authorization: Bearer token-anna";

// googletest builds a new fixture for each test, so every test has its own server, and scripts,
// added paths and logged requests do not carry over to the next one.
class StandInHttp : public testing::Test {
 protected:
  StandInHttp() {
    // The returned user is kept because tests compare against its id, not against the 0 passed in
    // here.
    anna_ = server_.state().add_user(
        {.id = 0, .username = "anna", .display_name = "Anna", .token = "token-anna"});
    // Echoes what the server understood of the request.
    server_.actions().add(kModule, "echo",
                          {false, [](ActionContext& context) {
                             // The false before this handler lets requests without a token
                             // through. The echo tests send none, so user falls back to id 0.
                             nlohmann::json parts = nlohmann::json::array();
                             for (const auto& part : context.parts) {
                               // The size is reported instead of the bytes, since uploaded bytes
                               // such as 0x89 need not be valid UTF-8, and nlohmann::json throws
                               // by default when it serialises such a string.
                               parts.push_back({{"name", part.name},
                                                {"filename", part.filename.value_or("")},
                                                {"type", part.content_type},
                                                {"size", part.bytes.size()}});
                             }
                             return ActionResult::ok({{"body", context.body},
                                                      {"parts", parts},
                                                      {"user", context.user ? context.user->id : 0},
                                                      {"q", context.param("q").value_or("")}});
                           }});
  }

  // extra is appended as it is, after a query that already holds mod and area, so further
  // parameters must start with '&' and be encoded by the caller.
  std::string url(const std::string& action, const std::string& extra = "") const {
    return server_.action_url(kModule, action) + extra;
  }

  StandInServer server_;
  User anna_;
};

TEST_F(StandInHttp, MeAnswersTheTokensUserInTheEnvelope) {
  const auto response = fetch({.url = url("me"), .headers = {kAuth}});
  // Stops the test on a transport error, so that the checks below run only on a real answer.
  ASSERT_EQ(response.code, CURLE_OK);
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.header("Content-Type"), "application/json; charset=utf-8");
  const auto body = response.json();
  EXPECT_EQ(body["success"], true);
  EXPECT_EQ(body["data"]["user"]["id"], anna_.id);
  EXPECT_EQ(body["data"]["user"]["name"], "Anna");
  // The user object sent to clients must leave out the bearer token that the stored user carries.
  EXPECT_FALSE(body["data"]["user"].contains("token"));
}

// name becomes the suffix of the generated test's name, so it must be unique and consist of
// letters, digits and underscores.
struct AuthCase {
  const char* name;
  std::vector<std::string> headers;
  long status;
};

// Uses WithParamInterface rather than TestWithParam, which would bring in testing::Test a second
// time beside the fixture's own.
class BearerCheck : public StandInHttp, public testing::WithParamInterface<AuthCase> {};

TEST_P(BearerCheck, AnswersByToken) {
  const auto response = fetch({.url = url("me"), .headers = GetParam().headers});
  EXPECT_EQ(response.status, GetParam().status);
  // The full envelope is compared only for refusals, so a missing, unknown or wrongly sent token
  // must all give the same text and reveal no difference.
  if (GetParam().status == 401) {
    EXPECT_EQ(response.json(),
              nlohmann::json({{"success", false}, {"error", "Invalid bearer token."}}));
  }
}

// The scheme word is matched without regard to case, while the token itself is case-sensitive:
// "bearer token-anna" passes and "Bearer TOKEN-ANNA" does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, BearerCheck,
    testing::Values(AuthCase{"valid", {"Authorization: Bearer token-anna"}, 200},
                    AuthCase{"scheme_any_case", {"Authorization: bearer token-anna"}, 200},
                    AuthCase{"missing", {}, 401},
                    AuthCase{"unknown", {"Authorization: Bearer token-nobody"}, 401},
                    AuthCase{"empty", {"Authorization: Bearer "}, 401},
                    AuthCase{"basic", {"Authorization: Basic token-anna"}, 401},
                    AuthCase{"case_of_token", {"Authorization: Bearer TOKEN-ANNA"}, 401}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

TEST_F(StandInHttp, RoutingErrorsAnswerWithAnEnvelope) {
  struct Case {
    std::string url;
    long status;
    const char* error;
  };
  // The cases fail at different steps: an action nobody added, a query without area, a query
  // without mod, and a path outside the entry script. A valid token goes with each one, so none of
  // them can end as a 401 instead.
  const std::vector<Case> cases = {
      {url("no_such_action"), 404, "Unknown action."},
      {server_.base_url() + "/api.php?mod=messenger-external/me", 400, "Unknown area."},
      {server_.base_url() + "/api.php?area=frontend", 400, "Missing module/action."},
      {server_.base_url() + "/nothing/here", 404, "Not found."},
  };
  for (const auto& c : cases) {
    const auto response = fetch({.url = c.url, .headers = {kAuth}});
    EXPECT_EQ(response.status, c.status) << c.url;
    EXPECT_EQ(response.json()["error"], c.error) << c.url;
    EXPECT_EQ(response.json()["success"], false) << c.url;
  }
}

TEST_F(StandInHttp, JsonBodiesReachTheHandlerAndBrokenOnesAreRefused) {
  const auto ok = fetch({.url = url("echo"),
                         .method = "POST",
                         .headers = {"Content-Type: application/json"},
                         .body = R"({"b":1,"a":"x"})"});
  // nlohmann::json compares objects by key and value, so the different key order of the two sides
  // does not matter.
  EXPECT_EQ(ok.json()["data"]["body"], nlohmann::json({{"a", "x"}, {"b", 1}}));

  // The object breaks off after the colon, so it cannot be parsed and must be answered with 400
  // before the handler's result is sent.
  const auto broken = fetch({.url = url("echo"),
                             .method = "POST",
                             .headers = {"Content-Type: application/json"},
                             .body = "{\"a\":"});
  EXPECT_EQ(broken.status, 400);
  EXPECT_EQ(broken.json()["error"], "Invalid JSON body.");
}

TEST_F(StandInHttp, MultipartPartsReachTheHandler) {
  // The first part's content is the single byte "7". The second is 0x89 followed by "PNG", 4
  // bytes, as the line break before the closing delimiter is not counted.
  const std::string body =
      "--xyz\r\nContent-Disposition: form-data; name=\"conversation_id\"\r\n\r\n7\r\n"
      "--xyz\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\n"
      "Content-Type: image/png\r\n\r\n\x89PNG\r\n--xyz--\r\n";
  const auto response = fetch({.url = url("echo"),
                               .method = "POST",
                               .headers = {"Content-Type: multipart/form-data; boundary=xyz"},
                               .body = body});
  const auto parts = response.json()["data"]["parts"];
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(
      parts[0],
      nlohmann::json({{"name", "conversation_id"}, {"filename", ""}, {"type", ""}, {"size", 1}}));
  EXPECT_EQ(parts[1],
            nlohmann::json(
                {{"name", "file"}, {"filename", "a.png"}, {"type", "image/png"}, {"size", 4}}));

  // The boundary is valid, but no blank line ends the headers, a body for which parse_multipart
  // returns nullopt.
  const auto broken = fetch({.url = url("echo"),
                             .method = "POST",
                             .headers = {"Content-Type: multipart/form-data; boundary=xyz"},
                             .body = "--xyz\r\nno end"});
  EXPECT_EQ(broken.status, 400);
  EXPECT_EQ(broken.json()["error"], "Invalid multipart body.");
}

TEST_F(StandInHttp, RequestLogKeepsQueryOrderHeadersAndBody) {
  server_.requests().clear();
  // The query repeats z and a out of alphabetical order and holds an encoded '&', so sorting,
  // merging or early decoding in the log would show. The body has a NUL in the middle, and the
  // explicit length 9 keeps the bytes after it.
  fetch({.url = url("echo", "&q=a+b%26c&z=1&a=2&z=3"),
         .method = "POST",
         .headers = {"X-First: one", "x-SECOND: two", "Content-Type: text/plain"},
         .body = std::string("raw\0bytes", 9)});
  const auto logged = server_.requests().for_action(kModule, "echo");
  ASSERT_EQ(logged.size(), 1u);
  const HttpRequest& request = logged[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/api.php");
  // The raw query must stay undecoded, %26 included, while the pairs below hold the decoded text.
  EXPECT_EQ(request.raw_query, "mod=messenger-external/echo&area=frontend&q=a+b%26c&z=1&a=2&z=3");
  EXPECT_EQ(request.query, (QueryPairs{{"mod", "messenger-external/echo"},
                                       {"area", "frontend"},
                                       {"q", "a b&c"},
                                       {"z", "1"},
                                       {"a", "2"},
                                       {"z", "3"}}));
  EXPECT_EQ(request.body, std::string("raw\0bytes", 9));
  EXPECT_EQ(request.header("x-first"), "one");
  // Names as sent, in the order sent.
  std::vector<std::string> names;
  for (const auto& [name, value] : request.headers) names.push_back(name);
  // libcurl adds headers of its own, so the test looks for the first custom name and then expects
  // the second directly after it, instead of comparing the whole list.
  const auto first = std::find(names.begin(), names.end(), "X-First");
  ASSERT_NE(first, names.end());
  ASSERT_NE(first + 1, names.end());
  EXPECT_EQ(*(first + 1), "x-SECOND");
}

TEST_F(StandInHttp, PlainPathsServeRawAnswersWithTheirOwnAuthRule) {
  // This path is added with false and answers without a token; the prefix below is added with true
  // and demands one. Both return a RawResponse, whose body goes out without the success and data
  // envelope.
  server_.paths().add("/mod-api/settings/config",
                      {false, [](ActionContext&) {
                         return RawResponse{200, "application/json", R"({"name":"Demo"})", {}};
                       }});
  server_.paths().add_prefix("/files/",
                             {true, [](ActionContext& context) {
                                // Sends the path back as the body, which proves that the handler
                                // sees the full path and not just the rest after the prefix.
                                return RawResponse{200, "image/png", context.request.path, {}};
                              }});
  const auto config = fetch({.url = server_.base_url() + "/mod-api/settings/config"});
  EXPECT_EQ(config.status, 200);
  EXPECT_EQ(config.body, R"({"name":"Demo"})");
  // No token is sent here, so the request is refused before the handler's body can appear.
  EXPECT_EQ(fetch({.url = server_.base_url() + "/files/a/b.png"}).status, 401);
  const auto file = fetch({.url = server_.base_url() + "/files/a/b.png", .headers = {kAuth}});
  EXPECT_EQ(file.body, "/files/a/b.png");
  EXPECT_EQ(file.header("Content-Type"), "image/png");
}

TEST_F(StandInHttp, ScriptedRawBodyAppliesOnceThenTheNormalAnswerReturns) {
  // Starts with a UTF-8 byte order mark and contains the bytes 0xFF and 0xFE, which never occur in
  // UTF-8, so the comparison below fails if the server re-encodes or trims a scripted body.
  const std::string bom_and_garbage = "\xEF\xBB\xBF<html>\xff\xfe</html>";
  server_.script_action(kModule, "me",
                        {.status = 502,
                         .body = bom_and_garbage,
                         .headers = {{"Content-Type", "text/html"}, {"X-Extra", "1"}},
                         .times = 1});
  const auto scripted = fetch({.url = url("me"), .headers = {kAuth}});
  EXPECT_EQ(scripted.status, 502);
  EXPECT_EQ(scripted.body, bom_and_garbage);
  EXPECT_EQ(scripted.header("Content-Type"), "text/html");
  EXPECT_EQ(scripted.header("X-Extra"), "1");
  // The script was limited to one use, so the second request reaches the real action again.
  EXPECT_EQ(fetch({.url = url("me"), .headers = {kAuth}}).status, 200);
}

TEST_F(StandInHttp, ScriptedGzipCompressesTheNormalAnswer) {
  server_.script_action(kModule, "me", {.gzip = true});
  const auto raw = fetch({.url = url("me"), .headers = {kAuth}});
  EXPECT_EQ(raw.header("Content-Encoding"), "gzip");
  ASSERT_GE(raw.body.size(), 2u);
  // 0x1f 0x8b are the two bytes that open a gzip stream. They are visible here because this fetch
  // does not ask for decoding; the next one sets decode_gzip and reads the JSON inside.
  EXPECT_EQ(raw.body.substr(0, 2), "\x1f\x8b");
  const auto decoded = fetch({.url = url("me"), .headers = {kAuth}, .decode_gzip = true});
  EXPECT_EQ(decoded.json()["data"]["user"]["name"], "Anna");
}

TEST_F(StandInHttp, ScriptedDropAndDelay) {
  // The connection closes without a single byte of answer, which libcurl reports as
  // CURLE_GOT_NOTHING. One use only, so that the drop is spent before the delayed answer is
  // scripted.
  server_.script_action(kModule, "me", {.drop_connection = true, .times = 1});
  EXPECT_EQ(fetch({.url = url("me"), .headers = {kAuth}}).code, CURLE_GOT_NOTHING);
  server_.script_action(kModule, "me", {.delay = 20ms, .times = 1});
  EXPECT_EQ(fetch({.url = url("me"), .headers = {kAuth}}).status, 200);
}

TEST_F(StandInHttp, OversizedBodyIsSentWhole) {
  // 11 * 1,048,576 = 11,534,336 bytes, more than a socket normally takes in one write, so the
  // server has to keep sending until the body is complete.
  const std::string big(11u << 20, 'x');
  // No handler was added for this path; the script alone supplies the answer.
  server_.script_path("/big", {.body = big});
  const auto response = fetch({.url = server_.base_url() + "/big"});
  EXPECT_EQ(response.body.size(), big.size());
}

TEST_F(StandInHttp, RedirectChainEndsAtTheOriginalTarget) {
  // The chain ends at the action it started from, so it must be used up by then: with times at 1
  // the last request gets the normal answer after 3 redirects, while an unlimited script would
  // start a new chain.
  server_.script_action(kModule, "me", {.redirect = RedirectChain{.hops = 3}, .times = 1});
  const auto response = fetch({.url = url("me"), .headers = {kAuth}, .follow_redirects = true});
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.redirects, 3);
  EXPECT_EQ(response.json()["data"]["user"]["name"], "Anna");
}

TEST_F(StandInHttp, RedirectChainToAnotherOriginCarriesNoToken) {
  // A second server on loopback differs in its port, which makes it another origin for the client.
  StandInServer other;
  server_.script_action(
      kModule, "me",
      {.redirect = RedirectChain{.hops = 2, .status = 307, .final_origin = other.base_url()}});
  const auto response = fetch({.url = url("me"), .headers = {kAuth}, .follow_redirects = true});
  EXPECT_EQ(response.redirects, 2);
  EXPECT_EQ(response.status, 401);  // the other server does not know anna
  const auto arrived = other.requests().for_action(kModule, "me");
  // The 401 alone would not prove that the token was withheld, since an unknown token gives the
  // same status. The log of the receiving server shows whether the header arrived.
  ASSERT_EQ(arrived.size(), 1u);
  EXPECT_EQ(arrived[0].header("Authorization"), std::nullopt);
}

TEST_F(StandInHttp, EndlessRedirectsStopAtTheClientsLimit) {
  // Without times the script also applies to the final request, so each chain leads into the next
  // and only the client's own limit ends it.
  server_.script_action(kModule, "me", {.redirect = RedirectChain{.hops = 1}});
  EXPECT_EQ(fetch({.url = url("me"), .headers = {kAuth}, .follow_redirects = true}).code,
            CURLE_TOO_MANY_REDIRECTS);
}

TEST_F(StandInHttp, KeepAliveReusesTheConnection) {
  // Both requests go through one client, because libcurl keeps open connections with the handle
  // that made them. The first request has to connect, and the second must find that connection
  // still open.
  CurlClient client;
  EXPECT_EQ(client.perform({.url = url("me"), .headers = {kAuth}}).new_connections, 1);
  EXPECT_EQ(client.perform({.url = url("me"), .headers = {kAuth}}).new_connections, 0);
}

// Sends raw bytes and returns what came back before the server closed.
std::string raw_exchange(std::uint16_t port, const std::string& bytes) {
  // A plain socket is used because the test needs requests that are not valid HTTP, sent byte for
  // byte.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  // If the connection fails, the answer stays empty, which the caller's prefix check then reports
  // as a failure.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    (void)::send(fd, bytes.data(), bytes.size(), 0);
    char buffer[4096];
    // Reads until recv gives 0 for a closed connection or a negative value for an error. There is
    // no timeout, so the loop relies on the server closing the connection after its answer.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
      answer.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return answer;
}

TEST_F(StandInHttp, MalformedHttpGetsAnErrorAnswerAndTheServerGoesOn) {
  // The inputs break different parts of the syntax: the request line, a header without a colon,
  // and a Content-Length that is not a number.
  for (const char* garbage : {"GARBAGE\r\n\r\n", "GET / HTTP/1.1\r\nBad Header\r\n\r\n",
                              "POST /api.php HTTP/1.1\r\nContent-Length: zz\r\n\r\n"}) {
    EXPECT_TRUE(raw_exchange(server_.port(), garbage).starts_with("HTTP/1.1 400")) << garbage;
  }
  // A normal request afterwards shows that the malformed ones did not stop the server.
  EXPECT_EQ(fetch({.url = url("me"), .headers = {kAuth}}).status, 200);
}

TEST_F(StandInHttp, StopAndRestartKeepPortAndData) {
  // Read before the stop, to be compared with the port after the restart.
  const std::uint16_t port = server_.port();
  server_.stop();
  EXPECT_FALSE(server_.running());
  // Nothing listens on the port any more, so the client fails to connect instead of waiting for an
  // answer.
  EXPECT_EQ(fetch({.url = url("me"), .headers = {kAuth}}).code, CURLE_COULDNT_CONNECT);
  server_.restart();
  EXPECT_EQ(server_.port(), port);
  // The old token still works, which shows that the users survived the stop.
  EXPECT_EQ(fetch({.url = url("me"), .headers = {kAuth}}).status, 200);
}

TEST(StandInTls, ServesHttpsWithTheTestCertificate) {
  const TestPki pki = make_test_pki();
  // The server receives its chain and private key, while the client below is given only the CA
  // certificate, as it has to check the chain by itself.
  StandInServer server({.tls = TlsOptions{.cert_chain_pem = pki.server_chain_pem(),
                                          .private_key_pem = pki.server_key_pem}});
  server.state().add_user({.id = 0, .username = "a", .display_name = "A", .token = "t"});
  ASSERT_TRUE(server.base_url().starts_with("https://127.0.0.1:"));
  const auto response = fetch({.url = server.action_url(kModule, "me"),
                               .headers = {"Authorization: Bearer t"},
                               .ca_pem = pki.ca_cert_pem});
  ASSERT_EQ(response.code, CURLE_OK);
  EXPECT_EQ(response.json()["data"]["user"]["name"], "A");
  // Another CA's client must not trust it.
  const auto stranger =
      fetch({.url = server.action_url(kModule, "me"), .ca_pem = make_test_pki().ca_cert_pem});
  // The second make_test_pki call yields a different CA, so verification fails during the
  // handshake. No HTTP request is sent, which is why that fetch carries no token.
  EXPECT_EQ(stranger.code, CURLE_PEER_FAILED_VERIFICATION);
}

}  // namespace
}  // namespace tavrin_test
}  // namespace http_test
