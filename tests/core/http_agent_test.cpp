// The HTTP agent under the request path, against the stand-in server: how
// often a request goes out, where redirects may take it and in which form,
// and the connect time-out.
#include "net/http_agent.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

#include "net/api_client.hpp"
#include "server/stand_in_server.hpp"
#include "server/test_pki.hpp"
#include "support/hostile_http_server.hpp"

namespace http_agent_test {
namespace {

using namespace std::chrono_literals;
using namespace tavrin_core::net::api_client;
using tavrin_core::net::AgentSettings;
using tavrin_core::net::HttpAgent;
using tavrin_test::RedirectChain;
using tavrin_test::StandInServer;

constexpr const char* kModule = "messenger-external";
const Json kPostBody = {{"text", "hallo"}};
const std::string kPostBodyText = R"({"text":"hallo"})";

// Answers with the body it was given.
void add_echo(StandInServer& server) {
  server.actions().add(kModule, "echo", {false, [](tavrin_test::ActionContext& ctx) {
                                           return tavrin_test::ActionResult::ok(ctx.body);
                                         }});
}

ApiResult<Json> call_echo(const ApiClient& api, bool is_post) {
  return api.call_value(is_post, "echo", kModule, {},
                        is_post ? std::optional<Json>(kPostBody) : std::nullopt, false);
}

std::string error_text(const ApiResult<Json>& result) {
  return result ? "no error" : describe(result.error());
}

class AgentTest : public testing::Test {
 protected:
  void SetUp() override { add_echo(server_); }

  StandInServer server_;
  const ApiClient api_ = ApiClient::with_token(server_.base_url(), std::nullopt);
};

TEST_F(AgentTest, ARequestDroppedOnAKeptAliveConnectionIsNotSentAgain) {
  for (const bool is_post : {false, true}) {
    SCOPED_TRACE(is_post ? "POST" : "GET");
    ASSERT_TRUE(call_echo(api_, is_post));  // leaves a kept-alive connection behind
    server_.requests().clear();
    server_.script_action(kModule, "echo", {.drop_connection = true, .times = 1});

    auto dropped = call_echo(api_, is_post);
    ASSERT_FALSE(dropped) << "the request was sent again";
    EXPECT_TRUE(std::holds_alternative<Network>(dropped.error())) << error_text(dropped);
    EXPECT_EQ(server_.requests().for_action(kModule, "echo").size(), 1u);

    // The broken connection is gone; the next request gets a new one.
    ASSERT_TRUE(call_echo(api_, is_post));
  }
}

TEST_F(AgentTest, PostBecomesGetAfter301To303AndKeepsItsBodyAfter307And308) {
  struct Case {
    unsigned status;
    const char* method;
    bool keeps_body;
  };
  for (const Case& c : {Case{301, "GET", false}, Case{302, "GET", false}, Case{303, "GET", false},
                        Case{307, "POST", true}, Case{308, "POST", true}}) {
    SCOPED_TRACE(c.status);
    server_.requests().clear();
    server_.script_action(kModule, "echo",
                          {.redirect = RedirectChain{.hops = 1, .status = c.status}, .times = 1});
    auto result = call_echo(api_, true);
    ASSERT_TRUE(result) << error_text(result);
    const auto sent = server_.requests().all();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[1].method, c.method);
    EXPECT_EQ(sent[1].raw_query, sent[0].raw_query);
    EXPECT_EQ(sent[1].body, c.keeps_body ? kPostBodyText : "");
    EXPECT_EQ(sent[1].header("Content-Type"),
              c.keeps_body ? std::optional<std::string>("application/json") : std::nullopt);
  }
}

TEST_F(AgentTest, NoBodyFollowsARedirectToAnotherOrigin) {
  StandInServer other;  // another port: another origin
  add_echo(other);
  struct Case {
    unsigned status;
    bool is_post;
    const char* arrives_as;  // at the other origin; nullptr: refused as Network
  };
  for (const Case& c : {Case{301, true, "GET"}, Case{302, true, "GET"}, Case{303, true, "GET"},
                        Case{307, true, nullptr}, Case{308, true, nullptr}, Case{307, false, "GET"},
                        Case{308, false, "GET"}}) {
    SCOPED_TRACE(testing::Message() << c.status << (c.is_post ? " POST" : " GET"));
    other.requests().clear();
    server_.script_action(
        kModule, "echo",
        {.redirect = RedirectChain{.hops = 1, .status = c.status, .final_origin = other.base_url()},
         .times = 1});
    auto result = call_echo(api_, c.is_post);
    if (!c.arrives_as) {
      ASSERT_FALSE(result);
      EXPECT_TRUE(std::holds_alternative<Network>(result.error())) << error_text(result);
      EXPECT_EQ(other.requests().size(), 0u) << "the body went to another host";
      continue;
    }
    ASSERT_TRUE(result) << error_text(result);
    const auto sent = other.requests().all();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, c.arrives_as);
    EXPECT_EQ(sent[0].body, "");
  }
}

// A listener whose accept queue is full: the kernel drops further SYNs, so a
// connect to it neither succeeds nor fails until the client gives up.
class UnansweredPort {
 public:
  UnansweredPort() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* raw = reinterpret_cast<sockaddr*>(&address);
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    if (bind(listener_, raw, length) != 0 || listen(listener_, 0) != 0 ||
        getsockname(listener_, raw, &length) != 0) {
      throw std::runtime_error("cannot listen on loopback");
    }
    port_ = ntohs(address.sin_port);
    for (int& filler : fillers_) {
      filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      (void)connect(filler, raw, length);
    }
  }
  ~UnansweredPort() {
    for (int filler : fillers_) close(filler);
    close(listener_);
  }
  UnansweredPort(const UnansweredPort&) = delete;
  UnansweredPort& operator=(const UnansweredPort&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int listener_ = -1;
  int fillers_[2] = {-1, -1};
  std::uint16_t port_ = 0;
};

TEST(AgentConnect, ThirtySecondConnectTimeOutEndsAConnectThatHangs) {
  EXPECT_EQ(AgentSettings{}.connect, 30s);
  EXPECT_EQ(AgentSettings{}.whole_request, 60s);

  // The connect time-out, not the whole-request one, ends the attempt: the
  // client's text gives the time spent, far below the whole-request limit.
  const UnansweredPort port;
  const HttpAgent agent([] { return std::string("de"); },
                        AgentSettings{.whole_request = 60s, .connect = 300ms});
  auto result = agent.send({.url = port.url()});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "Zeitüberschreitung");
  const std::string& detail = result.error().detail;
  std::smatch spent;
  ASSERT_TRUE(std::regex_search(detail, spent, std::regex("after ([0-9]+) m"))) << detail;
  EXPECT_LT(std::stol(spent[1]), 60'000) << detail;
}

// A body of `pieces` pieces of `piece`, one every `pause`, after a silence
// of `silent` before the second.
tavrin_test::HostileHttpServer trickling(std::size_t pieces, std::chrono::milliseconds pause,
                                         std::chrono::milliseconds silent = 0ms,
                                         std::string piece = "x") {
  return tavrin_test::HostileHttpServer([=](const std::string&) {
    return tavrin_test::HostileAnswer{
        .chunk = [=](std::size_t index) -> std::optional<std::string> {
          if (index == 1 && silent > 0ms) std::this_thread::sleep_for(silent);
          return index < pieces ? std::optional<std::string>(piece) : std::nullopt;
        },
        .pause = pause};
  });
}

// An answer read as it arrives may take as long as it keeps arriving (a
// large inbox on a slow line); only silence ends it. An answer read whole
// keeps its whole-request time.
TEST(AgentStream, AStreamedAnswerEndsOnSilenceNotOnTheWholeRequestTime) {
  const HttpAgent agent([] { return std::string("de"); },
                        AgentSettings{.whole_request = 300ms, .silence = 1s});
  std::size_t streamedBytes = 0;
  const auto stream = [&](std::string_view bytes) {
    streamedBytes += bytes.size();
    return true;
  };
  {
    auto server = trickling(12, 100ms);
    auto streamed = agent.send({.url = server.base_url() + "/", .stream_body = stream});
    ASSERT_TRUE(streamed) << streamed.error().message;
    EXPECT_EQ(streamed->status, 200);
    EXPECT_FALSE(streamed->body_error) << *streamed->body_error;
    EXPECT_EQ(streamedBytes, 12u);
    // Its answer had begun: the body failed to arrive in time.
    auto whole = agent.send({.url = server.base_url() + "/"});
    ASSERT_TRUE(whole) << whole.error().message;
    EXPECT_TRUE(whole->body_error);
  }
  auto silent = trickling(3, 10ms, 3s);
  auto cut = agent.send({.url = silent.base_url() + "/", .stream_body = stream});
  ASSERT_TRUE(cut) << cut.error().message;
  EXPECT_TRUE(cut->body_error);
}

// A streamed answer keeps going while it arrives at a useful pace; one that
// trickles (two bytes a second, never silent) ends once it falls behind.
TEST(AgentStream, ATrickleEndsOnceItFallsBehindItsPace) {
  const HttpAgent agent([] { return std::string("de"); },
                        AgentSettings{.silence = 60s, .streamed_grace = 1s, .streamed_pace = 1000});
  std::size_t streamedBytes = 0;
  const auto stream = [&](std::string_view bytes) {
    streamedBytes += bytes.size();
    return true;
  };
  // 20 kB a second for two seconds, past the grace.
  auto steady = trickling(40, 50ms, 0ms, std::string(1000, 'y'));
  auto kept = agent.send({.url = steady.base_url() + "/", .stream_body = stream});
  ASSERT_TRUE(kept) << kept.error().message;
  EXPECT_FALSE(kept->body_error) << *kept->body_error;
  EXPECT_EQ(streamedBytes, 40'000u);

  // Two bytes a second for a minute, unless it is let go.
  streamedBytes = 0;
  auto trickle = trickling(120, 500ms);
  auto cut = agent.send({.url = trickle.base_url() + "/", .stream_body = stream});
  ASSERT_TRUE(cut) << cut.error().message;
  ASSERT_TRUE(cut->body_error);
  EXPECT_EQ(*cut->body_error, "Die Antwort kam zu langsam");
  EXPECT_LT(streamedBytes, 20u);
}

// The end of a session stops what its calls are waiting for: a running
// exchange (streamed or whole) ends as stopped, not at its time-out, and a
// later one never reaches the server.
TEST(AgentStop, StoppingEndsRunningExchangesAndRefusesLaterOnes) {
  const HttpAgent agent([] { return std::string("de"); },
                        AgentSettings{.whole_request = 120s, .silence = 120s});
  // One byte, then silence for longer than any of the test's limits.
  auto silent = trickling(3, 100s);
  const auto url = silent.base_url() + "/";
  std::optional<
      tavrin_core::Result<tavrin_core::net::HttpResponse, tavrin_core::net::TransportError>>
      streamed, whole;
  std::thread streaming([&] {
    streamed = agent.send({.url = url, .stream_body = [](std::string_view) { return true; }});
  });
  std::thread waiting([&] { whole = agent.send({.url = url}); });
  while (silent.requests() < 2) std::this_thread::sleep_for(10ms);
  agent.stop_all();
  streaming.join();
  waiting.join();
  for (const auto* result : {&*streamed, &*whole}) {
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->error().message, "Abgebrochen");
  }
  auto later = agent.send({.url = url});
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error().message, "Abgebrochen");
  EXPECT_EQ(silent.requests(), 2);
}

// Trusts the test CA the way any tool would, for the lifetime of the object.
class TrustedCa {
 public:
  explicit TrustedCa(const std::string& pem) {
    std::ofstream(path_) << pem;
    setenv("SSL_CERT_FILE", path_.c_str(), 1);
  }
  ~TrustedCa() { unsetenv("SSL_CERT_FILE"); }
  TrustedCa(const TrustedCa&) = delete;
  TrustedCa& operator=(const TrustedCa&) = delete;

 private:
  std::string path_ = testing::TempDir() + "tavrin-agent-test-ca.pem";
};

TEST(AgentTls, NoRedirectLeadsFromHttpsToHttp) {
  const auto pki = tavrin_test::make_test_pki();
  const TrustedCa trust(pki.ca_cert_pem);
  StandInServer secure(
      {.tls = tavrin_test::TlsOptions{pki.server_chain_pem(), pki.server_key_pem}});
  StandInServer plain;
  add_echo(secure);
  add_echo(plain);
  const ApiClient api = ApiClient::with_token(secure.base_url(), "tok");

  for (const unsigned status : {302u, 307u, 308u}) {
    SCOPED_TRACE(status);
    // Straight to http, and to http after a hop that stayed on https.
    for (const int hops : {1, 2}) {
      secure.script_action(
          kModule, "echo",
          {.redirect =
               RedirectChain{.hops = hops, .status = status, .final_origin = plain.base_url()},
           .times = 1});
      auto result = call_echo(api, true);
      ASSERT_FALSE(result);
      EXPECT_TRUE(std::holds_alternative<Network>(result.error())) << error_text(result);
    }
  }
  EXPECT_EQ(plain.requests().size(), 0u) << "the body went out in plain text";

  // Redirects that stay on https still work.
  secure.script_action(kModule, "echo",
                       {.redirect = RedirectChain{.hops = 2, .status = 307}, .times = 1});
  auto result = call_echo(api, true);
  ASSERT_TRUE(result) << error_text(result);
  EXPECT_EQ(result.value(), kPostBody);
}

}  // namespace
}  // namespace http_agent_test
