#pragma once
// What the endpoint tests share: a client of the seeded messaging world, the
// request the server saw, and the checks for keys sent and errors passed through.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "api/activity.hpp"
#include "api/conversations.hpp"
#include "api/messages.hpp"
#include "catalogue/server_msg.hpp"
#include "message_test_support.hpp"
#include "net/api_client.hpp"
#include "server/stand_in_server.hpp"

namespace tavrin_test::endpoints {

namespace api = tavrin_core::api;

using tavrin_core::net::api_client::ApiClient;
using tavrin_core::net::api_client::ApiError;
using tavrin_core::net::api_client::ApiResult;

inline constexpr const char* kModule = "messenger-external";

template <class T>
std::string outcome(const ApiResult<T>& result) {
  return result ? "success" : describe(result.error());
}

template <class T>
std::optional<ApiError> error_of(const ApiResult<T>& result) {
  if (result) return std::nullopt;
  return result.error();
}

// The user text the catalogue gives for a raw server text.
inline std::string translated(const char* raw) {
  return tavrin_core::catalogue::server_msg::localize_in(raw, "de").value_or("(unbekannt)");
}

// An envelope that accepts and carries `data` (JSON text).
inline std::string success_with(const char* data) {
  return std::string(R"({"success":true,"data":)") + data + "}";
}

// One method's request as the server must see it.
struct SentCase {
  const char* name;
  const char* action;
  std::function<void(const ApiClient&)> call;
  const char* method;
  const char* query;  // after "&area=frontend"
  const char* body;   // exact bytes of a POST body
};

using AnyCall = std::function<std::optional<ApiError>(const ApiClient&)>;

// A method as an AnyCall: its error, or none on success.
template <class F>
AnyCall as_any_call(F f) {
  return [f](const ApiClient& c) -> std::optional<ApiError> {
    auto result = f(c);
    if (result) return std::nullopt;
    return result.error();
  };
}

struct NamedCall {
  const char* action;
  AnyCall call;
};

// A failure scripted for every method and the error each must return.
struct ErrorCase {
  const char* name;
  Override answer;
  ApiError expected;
};

// The failures every family of endpoints is checked against.
inline std::vector<ErrorCase> common_error_cases() {
  using namespace tavrin_core::net::api_client;
  return {
      {"Unauthorized", {.status = 401, .body = "{}"}, Unauthorized{std::nullopt}},
      {"Forbidden", {.status = 403, .body = "{}"}, Forbidden{std::nullopt}},
      {"NotFound", {.status = 404, .body = ""}, NotFound{std::nullopt}},
      {"RateLimited", {.status = 429, .body = ""}, RateLimited{std::nullopt}},
      {"ServerStatus500", {.status = 500, .body = "oops"}, Server{"Server-Fehler (500)"}},
      {"ServerStatus502", {.status = 502, .body = "<html/>"}, Server{"Server-Fehler (502)"}},
      {"EnvelopeRefusedUnknownText",
       {.body = R"({"success":false,"error":"no such thing"})"},
       Server{"Der Server hat die Anfrage abgelehnt."}},
      {"BodyNotJson", {.body = "<html></html>"}, Decoding{""}},
  };
}

struct CaseName {
  template <class P>
  std::string operator()(const testing::TestParamInfo<P>& info) const {
    return info.param.name;
  }
};

class EndpointTest : public testing::Test {
 protected:
  void SetUp() override { world_.seed(); }

  ApiClient client(const char* token = support::kAnnaToken) const {
    return ApiClient::with_token(world_.server.base_url(), std::string(token));
  }

  void script(const char* action, Override entry) {
    world_.server.script_action(kModule, action, std::move(entry));
  }

  HttpRequest last_request(const char* action) {
    const auto sent = world_.server.requests().for_action(kModule, action);
    EXPECT_FALSE(sent.empty()) << action << " was not requested";
    return sent.empty() ? HttpRequest{} : sent.back();
  }

  template <class F>
  decltype(auto) with_state(F&& f) {
    return world_.server.state().with(std::forward<F>(f));
  }

  // Calls the method against `answer` and checks the request it made.
  void expect_sent(const SentCase& c, const char* answer) {
    script(c.action, {.body = answer});
    c.call(client());
    const auto sent = last_request(c.action);
    EXPECT_EQ(sent.method, c.method);
    EXPECT_EQ(sent.raw_query,
              std::string("mod=") + kModule + "/" + c.action + "&area=frontend" + c.query);
    EXPECT_EQ(sent.body, c.body);
    EXPECT_EQ(sent.header("Authorization"), std::string("Bearer ") + support::kAnnaToken);
    if (std::string_view(c.method) == "POST") {
      EXPECT_EQ(sent.header("Content-Type"), "application/json");
    }
  }

  // Answers the action once with `body`; the call must fail with exactly this
  // decoding text.
  void expect_decoding_error(const char* action, const std::string& body,
                             const std::function<std::optional<ApiError>()>& call,
                             const std::string& message) {
    script(action, {.body = body, .times = 1});
    const auto error = call();
    ASSERT_TRUE(error.has_value()) << action << " with " << body << " succeeded";
    EXPECT_EQ(*error, ApiError{tavrin_core::net::api_client::Decoding{message}})
        << action << ": " << describe(*error);
  }

  // Scripts the failure once per method; each must return it unchanged.
  void expect_passed_through(const std::vector<NamedCall>& methods, const ErrorCase& c,
                             const char* module = kModule) {
    using tavrin_core::net::api_client::Decoding;
    for (const auto& method : methods) {
      Override answer = c.answer;
      answer.times = 1;
      world_.server.script_action(module, method.action, answer);
      const auto error = method.call(client());
      ASSERT_TRUE(error.has_value()) << method.action << " succeeded";
      // A Decoding text is the JSON reader's own wording: only its kind is fixed.
      if (std::holds_alternative<Decoding>(c.expected)) {
        EXPECT_TRUE(std::holds_alternative<Decoding>(*error))
            << method.action << ": " << describe(*error);
        continue;
      }
      EXPECT_EQ(*error, c.expected)
          << method.action << ": " << describe(*error) << " instead of " << describe(c.expected);
    }
  }

  support::MessagingWorld world_;
};

}  // namespace tavrin_test::endpoints
