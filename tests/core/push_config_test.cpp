// The push configuration: decoding of its answer and the request against the
// stand-in server, whose answer points at its own live endpoint.
#include <gtest/gtest.h>

#include <variant>

#include "api/push.hpp"
#include "endpoint_test_support.hpp"
#include "wire_case.hpp"

namespace push_config_test {
namespace {

using namespace tavrin_core::net::api_client;
using tavrin_core::api::responses::PushConfigResponse;
using tavrin_test::WireCase;
using namespace tavrin_test::endpoints;

// Expected answer for the rows about the flag alone; the text members keep their defaults. The
// flag is read leniently: "TRUE", "1" and -1 switch it on, while "yes", 1.0, null and {} leave it
// off without an error. Text members are strict, so the number 5 as a ticket fails the whole
// decoding. An array fills the members by position, and in the rows below it passes with two or
// five elements but fails with one or six.
PushConfigResponse enabled(bool on) { return {.enabled = on}; }

// clang-format off
const WireCase<PushConfigResponse> kPushConfigCases[] = {
    {"EmptyObject", "{}", PushConfigResponse{}},
    {"Full",
     R"({"enabled":true,"ws_url":"wss://h/ws","ws_auth":"ticket","ws_ticket":"tk","ws_ticket_expires_at":"2026-01-01 10:00:00","x":1})",
     PushConfigResponse{true, "wss://h/ws", "ticket", "tk", "2026-01-01 10:00:00"}},
    {"EnabledTextTrueCapitals", R"({"enabled":"TRUE"})", enabled(true)},
    {"EnabledTextOne", R"({"enabled":"1"})", enabled(true)},
    {"EnabledNumberOne", R"({"enabled":1})", enabled(true)},
    {"EnabledNegative", R"({"enabled":-1})", enabled(true)},
    {"EnabledTextFalse", R"({"enabled":"false"})", enabled(false)},
    {"EnabledOtherText", R"({"enabled":"yes"})", enabled(false)},
    {"EnabledZero", R"({"enabled":0})", enabled(false)},
    {"EnabledFraction", R"({"enabled":1.0})", enabled(false)},
    {"EnabledNull", R"({"enabled":null})", enabled(false)},
    {"EnabledObject", R"({"enabled":{}})", enabled(false)},
    {"NullTicketAbsent", R"({"ws_ticket":null})", PushConfigResponse{}},
    {"EmptyTextStaysEmpty", R"({"ws_url":""})", PushConfigResponse{.ws_url = ""}},
    {"TextNotTrimmed", R"({"ws_auth":" Ticket "})", PushConfigResponse{.ws_auth = " Ticket "}},
    {"RepeatedKeyLaterWins", R"({"ws_url":"a","ws_url":"b"})", PushConfigResponse{.ws_url = "b"}},
    {"ArrayTwo", R"([true,"wss://h"])", PushConfigResponse{.enabled = true, .ws_url = "wss://h"}},
    {"ArrayFull", R"([0,null,"token","t","e"])", PushConfigResponse{false, std::nullopt, "token", "t", "e"}},
    {"NumberTicket", R"({"ws_ticket":5})", std::nullopt, "invalid type: integer `5`, expected a string"},
    {"ObjectUrl", R"({"ws_url":{}})", std::nullopt, "invalid type: map, expected a string"},
    {"Null", "null", std::nullopt, "invalid type: null, expected struct PushConfigResponse"},
    {"Scalar", "true", std::nullopt, "invalid type: boolean `true`, expected struct PushConfigResponse"},
    {"ArrayOne", "[true]", std::nullopt, "invalid length 1, expected struct PushConfigResponse with 5 elements"},
    {"ArrayTooLong", R"([1,"a","b","c","d","e"])", std::nullopt, "invalid length 6, expected fewer elements in array"},
};
// clang-format on

TAVRIN_WIRE_SUITE(PushConfigDecoding, PushConfigResponse, kPushConfigCases);

class PushConfigEndpoint : public EndpointTest {};

TEST_F(PushConfigEndpoint, AsksWithTheTokenAndGetsTheLiveEndpoint) {
  const auto result = tavrin_core::api::push_config(client());
  // Stops the test on an error, since the lines below read through the result.
  ASSERT_TRUE(result) << describe(result.error());
  EXPECT_TRUE(result->enabled);
  // The address is asked of the running server instead of being written out, so the test holds
  // wherever that server listens.
  EXPECT_EQ(result->ws_url, world_.server.live_url());
  EXPECT_EQ(result->ws_auth, "token");
  // With "token" as the kind of authorisation the answer has no ticket, and absent members must
  // come out as nullopt, not as empty text.
  EXPECT_EQ(result->ws_ticket, std::nullopt);
  EXPECT_EQ(result->ws_ticket_expires_at, std::nullopt);

  const auto sent = last_request("push_config");
  EXPECT_EQ(sent.method, "GET");
  // Compared as raw text, so the order of the parameters and the unescaped slash are fixed too.
  EXPECT_EQ(sent.raw_query, "mod=messenger-external/push_config&area=frontend");
  EXPECT_EQ(sent.header("Authorization"),
            std::string("Bearer ") + tavrin_test::support::kAnnaToken);
  EXPECT_TRUE(sent.body.empty());
}

TEST_F(PushConfigEndpoint, PassesErrorsThrough) {
  // The lambda reduces the result to its error, which lets the shared checks run a call without
  // knowing its answer type.
  const std::vector<NamedCall> methods{{"push_config", [](const ApiClient& c) {
                                          return error_of(tavrin_core::api::push_config(c));
                                        }}};
  for (const auto& c : common_error_cases()) expect_passed_through(methods, c);
  // A successful answer without data is decoded as if data were null. The caller therefore gets a
  // decoding error and not a configuration with everything at its default.
  expect_decoding_error(
      "push_config", R"({"success":true})",
      [&] { return error_of(tavrin_core::api::push_config(client())); },
      "invalid type: null, expected struct PushConfigResponse");
}

}  // namespace
}  // namespace push_config_test
