// Push registration and preferences over loopback against the stand-in
// server's push_service module: keys sent, state kept, errors passed through.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "api/push_registration.hpp"
#include "endpoint_test_support.hpp"
#include "server/push_registration_store.hpp"

namespace push_registration_endpoints_test {
namespace {

using namespace tavrin_core::net::api_client;
using namespace tavrin_test::endpoints;
using tavrin_core::api::responses::PushPreferences;
using tavrin_test::Override;
using tavrin_test::PushRegistrationData;
using tavrin_test::StateData;

// Used wherever the tests script an answer or look up a request. The expected query string spells
// the module out again, so a wrong value here would not go unnoticed.
constexpr const char* kPushModule = "push_service";

// Adds access to the push_service module to the shared endpoint fixture: answers can be scripted,
// requests read back and stored registrations inspected.
class PushRegistrationTest : public EndpointTest {
 protected:
  void script_push(const char* action, Override entry) {
    world_.server.script_action(kPushModule, action, std::move(entry));
  }

  tavrin_test::HttpRequest last_push_request(const char* action) {
    const auto sent = world_.server.requests().for_action(kPushModule, action);
    // ASSERT cannot be used in a function that returns a value, so a missing request is recorded
    // here and an empty one returned; back() on an empty list would be undefined.
    EXPECT_FALSE(sent.empty()) << action << " was not requested";
    return sent.empty() ? tavrin_test::HttpRequest{} : sent.back();
  }

  // Returns a copy taken inside with_state. It does not follow later changes, so the tests call
  // this again after each request.
  std::vector<tavrin_test::StoredPushRegistration> registrations() {
    return with_state(
        [](StateData& data) { return data.area<PushRegistrationData>().registrations; });
  }
};

// ---- keys sent, in their order ----

struct PushSent {
  const char* name;
  const char* action;
  // Makes the request and drops its result, because these cases look only at what was sent.
  std::function<void(const ApiClient&)> call;
  const char* method;
  // The exact JSON text, or "" for a request without a body.
  const char* body;
};

// The fixture already brings in the GoogleTest base class, so the parameter comes from
// WithParamInterface; TestWithParam would add that base a second time.
class PushRegistrationKeys : public PushRegistrationTest,
                             public testing::WithParamInterface<PushSent> {};

TEST_P(PushRegistrationKeys, SendsTheKeysInOrder) {
  const PushSent& c = GetParam();
  // An empty data object is enough for all the methods, the preferences included, so each call
  // runs to its end without touching stored registrations.
  script_push(c.action, {.body = R"({"success":true,"data":{}})"});
  c.call(client());
  const auto sent = last_push_request(c.action);
  EXPECT_EQ(sent.method, c.method);
  EXPECT_EQ(sent.raw_query, std::string("mod=push_service/") + c.action + "&area=frontend");
  // A comparison of text, not of parsed JSON, so the keys must come in this order and without
  // spaces.
  EXPECT_EQ(sent.body, c.body);
  EXPECT_EQ(sent.header("Authorization"),
            std::string("Bearer ") + tavrin_test::support::kAnnaToken);
}

// An argument of nullopt leaves its key out, whereas an empty device name is sent as "". Tokens
// keep their spaces. Setting no preference at all still posts "{}" and not an empty body.
INSTANTIATE_TEST_SUITE_P(
    Cases, PushRegistrationKeys,
    testing::Values(
        PushSent{"RegisterBare", "push_register",
                 [](const ApiClient& c) {
                   (void)api::push_register(c, "tok", "apns", std::nullopt, std::nullopt);
                 },
                 "POST", R"({"push_platform":"apns","push_token":"tok"})"},
        PushSent{"RegisterEmptyDeviceName", "push_register",
                 [](const ApiClient& c) {
                   (void)api::push_register(c, " tok ", "apns", "", std::nullopt);
                 },
                 "POST", R"({"device_name":"","push_platform":"apns","push_token":" tok "})"},
        PushSent{
            "RegisterFull", "push_register",
            [](const ApiClient& c) {
              (void)api::push_register(c, "tok", "apns", "Laptop", "sandbox");
            },
            "POST",
            R"({"device_name":"Laptop","push_env":"sandbox","push_platform":"apns","push_token":"tok"})"},
        PushSent{"Update", "push_update",
                 [](const ApiClient& c) { (void)api::push_update(c, "alt", "neu", "apns"); },
                 "POST",
                 R"({"new_push_token":"neu","old_push_token":"alt","push_platform":"apns"})"},
        PushSent{"Unregister", "push_unregister",
                 [](const ApiClient& c) { (void)api::push_unregister(c, "tok"); }, "POST",
                 R"({"push_token":"tok"})"},
        PushSent{"PreferencesGet", "push_preferences_get",
                 [](const ApiClient& c) { (void)api::push_preferences(c); }, "GET", ""},
        PushSent{"PreferencesSetSome", "push_preferences_set",
                 [](const ApiClient& c) {
                   (void)api::push_preferences_set(c, false, std::nullopt, true);
                 },
                 "POST", R"({"messenger_message":false,"system":true})"},
        PushSent{"PreferencesSetNothing", "push_preferences_set",
                 [](const ApiClient& c) {
                   (void)api::push_preferences_set(c, std::nullopt, std::nullopt, std::nullopt);
                 },
                 "POST", "{}"}),
    CaseName{});

// ---- state on the server ----

TEST_F(PushRegistrationTest, TokenIsRegisteredReplacedAndRemoved) {
  ASSERT_TRUE(api::push_register(client(), "alt", "apns", "Laptop", "production"));
  auto stored = registrations();
  // Must hold before stored[0] is read.
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].user_id, world_.anna.id);
  EXPECT_EQ(stored[0].platform, "apns");
  EXPECT_EQ(stored[0].device_name, "Laptop");
  EXPECT_EQ(stored[0].push_env, "production");

  ASSERT_TRUE(api::push_update(client(), "alt", "neu", "apns"));
  stored = registrations();
  // Still one entry: the update replaces the old token and does not add a second registration.
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].push_token, "neu");

  // "alt" was replaced just above, so the server no longer knows it and the same old token now
  // gives NotFound.
  const auto unknown = api::push_update(client(), "alt", "x", "apns");
  ASSERT_FALSE(unknown);
  EXPECT_TRUE(std::holds_alternative<NotFound>(unknown.error())) << outcome(unknown);

  ASSERT_TRUE(api::push_unregister(client(), "neu"));
  EXPECT_TRUE(registrations().empty());
}

TEST_F(PushRegistrationTest, PreferencesStartOnAndKeepWhatWasSet) {
  auto preferences = api::push_preferences(client());
  ASSERT_TRUE(preferences) << outcome(preferences);
  // Nothing has been set for this user yet, and all three preferences count as on.
  EXPECT_EQ(*preferences, (PushPreferences{true, true, true}));

  ASSERT_TRUE(api::push_preferences_set(client(), false, std::nullopt, std::nullopt));
  // A request with no values must leave the earlier false alone and must not reset it to the
  // default.
  ASSERT_TRUE(api::push_preferences_set(client(), std::nullopt, std::nullopt, std::nullopt));
  preferences = api::push_preferences(client());
  ASSERT_TRUE(preferences) << outcome(preferences);
  EXPECT_EQ(*preferences, (PushPreferences{false, true, true}));
}

TEST_F(PushRegistrationTest, PreferencesAnswersDecodeOrFail) {
  // A missing key counts as on, but an explicit null counts as off. An array fills the members by
  // position and may be short: ["1",0] gives on, off, and the default on for the third. Four
  // elements are too many. Data that is missing, null or plain text is an error, while "success"
  // may also be the text "true".
  const struct {
    const char* answer;
    std::optional<PushPreferences> expected;  // none: Decoding
  } cases[] = {
      {R"({"success":true,"data":{}})", PushPreferences{true, true, true}},
      {R"({"success":true,"data":[]})", PushPreferences{true, true, true}},
      {R"({"success":true,"data":{"system":null}})", PushPreferences{true, true, false}},
      {R"({"success":true,"data":{"messenger_message":"0"}})", PushPreferences{false, true, true}},
      {R"({"success":"true","data":["1",0]})", PushPreferences{true, false, true}},
      {R"({"success":true,"data":null})", std::nullopt},
      {R"({"success":true})", std::nullopt},
      {R"({"success":true,"data":"on"})", std::nullopt},
      {R"({"success":true,"data":[1,1,1,1]})", std::nullopt},
  };
  for (const auto& c : cases) {
    // The answer is scripted for one use, so each case meets its own answer and not one left over
    // from the case before.
    script_push("push_preferences_get", {.body = c.answer, .times = 1});
    const auto preferences = api::push_preferences(client());
    if (c.expected) {
      ASSERT_TRUE(preferences) << c.answer << ": " << outcome(preferences);
      EXPECT_EQ(*preferences, *c.expected) << c.answer;
    } else {
      ASSERT_FALSE(preferences) << c.answer;
      EXPECT_TRUE(std::holds_alternative<Decoding>(preferences.error())) << outcome(preferences);
    }
  }
}

// One call for each action, with just enough arguments to send it. The names double as the actions
// to script, so they must match what the methods request.
std::vector<NamedCall> all_methods() {
  return {
      {"push_register",
       [](const ApiClient& c) {
         return error_of(api::push_register(c, "t", "apns", std::nullopt, std::nullopt));
       }},
      {"push_update",
       [](const ApiClient& c) { return error_of(api::push_update(c, "a", "b", "apns")); }},
      {"push_unregister",
       [](const ApiClient& c) { return error_of(api::push_unregister(c, "t")); }},
      {"push_preferences_get",
       [](const ApiClient& c) { return error_of(api::push_preferences(c)); }},
      {"push_preferences_set",
       [](const ApiClient& c) {
         return error_of(api::push_preferences_set(c, true, std::nullopt, std::nullopt));
       }},
  };
}

TEST_F(PushRegistrationTest, PostsIgnoreWhateverDataComes) {
  for (const char* body : {R"({"success":true})", R"({"success":true,"data":null})",
                           R"({"success":1,"data":[1,2]})", R"({"success":"1","data":{"x":1}})"}) {
    for (const auto& method : all_methods()) {
      // Reading the preferences is the one call that needs its data, so the answers without any
      // would rightly fail there. The string_view compares the text and not the pointers.
      if (std::string_view(method.action) == "push_preferences_get") continue;
      script_push(method.action, {.body = body, .times = 1});
      const auto error = method.call(client());
      // The message after the check is built only when the check fails, so *error is not read
      // while it is empty.
      EXPECT_FALSE(error.has_value())
          << method.action << " with " << body << ": " << describe(*error);
    }
  }
}

class PushRegistrationErrors : public PushRegistrationTest,
                               public testing::WithParamInterface<ErrorCase> {};

TEST_P(PushRegistrationErrors, PassThroughUnchanged) {
  // Every error case becomes a test of its own and runs through all five methods, with the module
  // named for the shared helper.
  expect_passed_through(all_methods(), GetParam(), kPushModule);
}

INSTANTIATE_TEST_SUITE_P(Cases, PushRegistrationErrors, testing::ValuesIn(common_error_cases()),
                         CaseName{});

}  // namespace
}  // namespace push_registration_endpoints_test
