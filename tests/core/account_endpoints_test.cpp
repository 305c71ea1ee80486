// The account and pairing endpoints over loopback against the stand-in server:
// what each sends, what it returns from the server's real state, and how errors
// pass through.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <variant>
#include <vector>

#include "api/account.hpp"
#include "api/pairing.hpp"
#include "endpoint_test_support.hpp"
#include "server/account_store.hpp"
#include "server/pairing_store.hpp"

namespace account_endpoints_test {
namespace {

using namespace tavrin_core::net::api_client;
using namespace tavrin_test::endpoints;
using tavrin_test::Override;
using tavrin_test::StateData;

// One answer that suits all the calls below: each record picks the key it needs and ignores the
// others. The tests using it look at the request, not at the result.
constexpr const char* kUniversalAnswer =
    R"({"success":true,"data":{"tokens":[],"user":{},"pairing_id":"p"}})";

// Adds to the shared endpoint fixture a way to give Anna another sign-in. The device is written
// straight into the server's state, so no request is recorded for it.
class AccountEndpointsTest : public EndpointTest {
 protected:
  // A second sign-in of Anna's; returns its id.
  std::int64_t add_second_device() {
    return with_state([&](StateData& data) {
      return tavrin_test::add_device(data, world_.anna.id, "tok-anna-tablet", "Tablet", "linux").id;
    });
  }
};

// ---- keys sent, in their order ----

class AccountEndpointKeys : public AccountEndpointsTest,
                            public testing::WithParamInterface<SentCase> {};

// The case supplies the call and the expected method, query and body, and the fixture compares
// them with what the server received.
TEST_P(AccountEndpointKeys, SendsTheKeysInOrder) { expect_sent(GetParam(), kUniversalAnswer); }

// The cases fix what must reach the server unaltered: a negative id, the blanks around a status
// text, and an empty status text, which is sent as a key and not left out. Creating a pairing
// posts an empty object rather than an empty body. In the query the id is form-encoded, so "p 1&x"
// becomes p+1%26x and its ampersand cannot begin a new parameter.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccountEndpointKeys,
    testing::Values(SentCase{"Tokens", "auth_tokens",
                             [](const ApiClient& c) { (void)api::tokens(c); }, "GET", "", ""},
                    SentCase{"RevokeNegativeId", "auth_revoke",
                             [](const ApiClient& c) { (void)api::revoke_token(c, -1); }, "POST", "",
                             R"({"token_id":-1})"},
                    SentCase{"ProfileUpdateUnchanged", "profile_update",
                             [](const ApiClient& c) { (void)api::profile_update(c, " Im Büro "); },
                             "POST", "", R"({"status_text":" Im Büro "})"},
                    SentCase{"ProfileUpdateEmpty", "profile_update",
                             [](const ApiClient& c) { (void)api::profile_update(c, ""); }, "POST",
                             "", R"({"status_text":""})"},
                    SentCase{"PairCreateEmptyObject", "pair_create",
                             [](const ApiClient& c) { (void)api::pair_create(c); }, "POST", "",
                             "{}"},
                    SentCase{"PairStatusFormEncoded", "pair_status",
                             [](const ApiClient& c) { (void)api::pair_status(c, "p 1&x"); }, "GET",
                             "&pairing_id=p+1%26x", ""}),
    CaseName{});

// ---- results from the server's state ----

TEST_F(AccountEndpointsTest, DevicesListMarksTheAskingOneAndRevocationRemovesOthers) {
  // The tablet is added after Anna's own sign-in and yet is expected first in the list. The client
  // asks with her first token, so the second entry is the current one.
  const std::int64_t tablet = add_second_device();
  auto devices = api::tokens(client());
  ASSERT_TRUE(devices) << outcome(devices);
  // Fatal, because the lines below index both entries.
  ASSERT_EQ(devices->size(), 2u);
  EXPECT_EQ((*devices)[0].id, tablet);
  EXPECT_EQ((*devices)[0].device_name, "Tablet");
  EXPECT_EQ((*devices)[0].platform, "linux");
  EXPECT_EQ((*devices)[0].current, false);
  EXPECT_EQ((*devices)[1].current, true);
  EXPECT_TRUE((*devices)[1].last_used_at.has_value());

  // Revoking another device leaves the asking session valid, so the same client can fetch the list
  // again.
  ASSERT_TRUE(api::revoke_token(client(), tablet));
  devices = api::tokens(client());
  ASSERT_TRUE(devices) << outcome(devices);
  ASSERT_EQ(devices->size(), 1u);
  EXPECT_EQ((*devices)[0].current, true);
}

TEST_F(AccountEndpointsTest, DevicesInTheServersLooserFormsReadTheSame) {
  // Must be switched on before the list is fetched. The expectations repeat those of the ordinary
  // list, so an id or a flag that the looser form changes would show here.
  with_state([](StateData& data) { data.area<tavrin_test::DeviceData>().lenient = true; });
  const std::int64_t tablet = add_second_device();
  const auto devices = api::tokens(client());
  ASSERT_TRUE(devices) << outcome(devices);
  ASSERT_EQ(devices->size(), 2u);
  EXPECT_EQ((*devices)[0].id, tablet);
  EXPECT_EQ((*devices)[0].current, false);
  EXPECT_EQ((*devices)[1].current, true);
}

TEST_F(AccountEndpointsTest, RevokingTheOwnDeviceEndsTheSession) {
  const auto devices = api::tokens(client());
  // The size is tested together with success, because front() on an empty list would be undefined.
  ASSERT_TRUE(devices && devices->size() == 1u) << outcome(devices);
  // The client keeps using its token after this. The next call is refused as Unauthorized, which
  // shows that revocation takes effect on the server at once.
  ASSERT_TRUE(api::revoke_token(client(), devices->front().id));
  const auto after = api::tokens(client());
  ASSERT_FALSE(after);
  EXPECT_TRUE(std::holds_alternative<Unauthorized>(after.error())) << outcome(after);
}

TEST_F(AccountEndpointsTest, RevokingAnotherUsersDeviceIsRefused) {
  // The device really exists, but belongs to Ben, while the client is signed in as Anna.
  const std::int64_t bens = with_state([&](StateData& data) {
    return tavrin_test::add_device(data, world_.ben.id, "tok-ben-2", "Handy", "android").id;
  });
  const auto result = api::revoke_token(client(), bens);
  ASSERT_FALSE(result);
  // The refusal comes as NotFound and not as Unauthorized, so a caller must not take it as the end
  // of its own session.
  EXPECT_TRUE(std::holds_alternative<NotFound>(result.error())) << outcome(result);
}

TEST_F(AccountEndpointsTest, ProfileUpdateReturnsAndKeepsTheStatusText) {
  // The emoji lies outside the 16-bit range of Unicode, so the text also tests four-byte UTF-8 on
  // the way out and back.
  const auto me = api::profile_update(client(), "Im Urlaub 🌴");
  ASSERT_TRUE(me) << outcome(me);
  EXPECT_EQ(me->user.id, world_.anna.id);
  EXPECT_EQ(me->user.name, "Anna Berger");
  EXPECT_EQ(me->user.status_text, "Im Urlaub 🌴");
  // The answer alone could be an echo of the request, so the stored user is compared as well.
  EXPECT_EQ(world_.server.state().user_by_id(world_.anna.id)->status_text, "Im Urlaub 🌴");
}

TEST_F(AccountEndpointsTest, ProfilePictureIsUploadedAsOneFilePart) {
  // The bytes include a zero, a carriage return with line feed, and 0xff. A body treated as a C
  // string would end at the zero, and one split carelessly at line ends would break at the pair.
  const std::vector<std::uint8_t> picture{0x89, 'P', 'N', 'G', 0x00, 0x0d, 0x0a, 0xff};
  const auto url = api::profile_avatar(client(), picture, "ich.png", "image/png");
  ASSERT_TRUE(url) << outcome(url);
  EXPECT_FALSE(url->empty());
  // The returned address has to be the one the server stored for Anna.
  EXPECT_EQ(world_.server.state().user_by_id(world_.anna.id)->avatar, *url);

  const auto sent = last_request("profile_avatar");
  EXPECT_EQ(sent.method, "POST");
  // The whole query is compared, so an additional parameter would fail the test.
  EXPECT_EQ(sent.raw_query, std::string("mod=") + kModule + "/profile_avatar&area=frontend");
  EXPECT_EQ(sent.header("Authorization"),
            std::string("Bearer ") + tavrin_test::support::kAnnaToken);
  // The boundary may differ from upload to upload, so only its shape is checked: a fixed prefix
  // and 24 lowercase hex digits. A missing header becomes an empty text, which fails the match
  // instead of reading an empty optional.
  EXPECT_TRUE(
      std::regex_match(sent.header("Content-Type").value_or(""),
                       std::regex("multipart/form-data; boundary=----tavrboundary[0-9a-f]{24}")));
  // The lambda returns a copy of the stored picture, so the comparisons below need no further
  // access to the server's state. If nothing was stored, at() throws and the test fails.
  const auto stored = with_state([&](StateData& data) {
    return data.area<tavrin_test::AvatarData>().by_user.at(world_.anna.id);
  });
  EXPECT_EQ(stored.file_name, "ich.png");
  EXPECT_EQ(stored.content_type, "image/png");
  // Built from the iterator range, so the zero byte does not shorten the expected text.
  EXPECT_EQ(stored.bytes, std::string(picture.begin(), picture.end()));
}

TEST_F(AccountEndpointsTest, ProfilePictureWithoutTokenSendsNoAuthorization) {
  // A client without a token still sends the upload. The server is the one that refuses it, and
  // the recorded request shows that no empty Authorization header went along.
  const auto anonymous = ApiClient::with_token(world_.server.base_url(), std::nullopt);
  const std::vector<std::uint8_t> picture{1, 2, 3};
  const auto url = api::profile_avatar(anonymous, picture, "a.png", "image/png");
  ASSERT_FALSE(url);
  EXPECT_TRUE(std::holds_alternative<Unauthorized>(url.error())) << outcome(url);
  EXPECT_FALSE(last_request("profile_avatar").header("Authorization").has_value());
}

TEST_F(AccountEndpointsTest, ProfilePictureUrlIsEmptyUnlessTheAnswerNamesOne) {
  const std::vector<std::uint8_t> picture{1};
  // Only a text under avatar_url in an object counts. A number, a null, an absent key, null data
  // and an array all succeed with an empty address, so a caller has to check for empty as well as
  // for an error.
  const struct {
    const char* data;
    const char* url;
  } cases[] = {{R"({"avatar_url":"/a/1.png"})", "/a/1.png"},
               {R"({"avatar_url":5})", ""},
               {R"({"avatar_url":null})", ""},
               {R"({})", ""},
               {R"(null)", ""},
               {R"(["/a/1.png"])", ""}};
  for (const auto& c : cases) {
    // Scripted for one request only, so that each round gets its own answer.
    script("profile_avatar", {.body = success_with(c.data), .times = 1});
    const auto url = api::profile_avatar(client(), picture, "a.png", "image/png");
    ASSERT_TRUE(url) << c.data << ": " << outcome(url);
    EXPECT_EQ(*url, c.url) << c.data;
  }
}

TEST_F(AccountEndpointsTest, PairingIsOpenUntilRedeemed) {
  const auto session = api::pair_create(client());
  ASSERT_TRUE(session) << outcome(session);
  EXPECT_FALSE(session->pairing_id.empty());
  EXPECT_TRUE(session->server_public_key.has_value());
  EXPECT_TRUE(session->expires_at.has_value());
  EXPECT_TRUE(session->qr_data.has_value());

  auto status = api::pair_status(client(), session->pairing_id);
  ASSERT_TRUE(status) << outcome(status);
  // Before redemption the device and platform are absent, not empty texts.
  EXPECT_EQ(*status, (api::responses::PairingStatus{false, std::nullopt, std::nullopt}));

  // Redeems the pairing directly in the server's state, in place of a request from the new device.
  // The status then carries the name and platform given here.
  ASSERT_TRUE(
      tavrin_test::redeem_pairing(world_.server.state(), session->pairing_id, "Laptop", "linux"));
  status = api::pair_status(client(), session->pairing_id);
  ASSERT_TRUE(status) << outcome(status);
  EXPECT_EQ(*status, (api::responses::PairingStatus{true, "Laptop", "linux"}));
}

TEST_F(AccountEndpointsTest, ExpiredOrUnknownPairingIsAnError) {
  with_state([](StateData& data) {
    // Must be set before the pairing is created. With a lifetime of zero the session is returned
    // as usual, but it can no longer be redeemed.
    data.area<tavrin_test::PairingData>().lifetime = std::chrono::seconds(0);
  });
  const auto session = api::pair_create(client());
  ASSERT_TRUE(session) << outcome(session);
  EXPECT_FALSE(tavrin_test::redeem_pairing(world_.server.state(), session->pairing_id, "x", "y"));
  const auto expired = api::pair_status(client(), session->pairing_id);
  ASSERT_FALSE(expired);
  // An expired pairing is reported as a Server error, while an id the server never issued gives
  // NotFound below. A caller can therefore tell the two apart.
  EXPECT_TRUE(std::holds_alternative<Server>(expired.error())) << outcome(expired);

  const auto unknown = api::pair_status(client(), "nope");
  ASSERT_FALSE(unknown);
  EXPECT_TRUE(std::holds_alternative<NotFound>(unknown.error())) << outcome(unknown);
}

// ---- answers that do not match the records ----

TEST_F(AccountEndpointsTest, MismatchedDataIsADecodingError) {
  // The key is present but null, which is not the same as an absent key: the list must be an array
  // if it is given at all.
  expect_decoding_error(
      "auth_tokens", success_with(R"({"tokens":null})"),
      [&] { return error_of(api::tokens(client())); }, "invalid type: null, expected a sequence");
  // The first entry is valid and the second is not. The whole call fails, rather than returning
  // the devices read up to that point.
  expect_decoding_error(
      "auth_tokens", success_with(R"({"tokens":[{"id":1},{"device_name":5}]})"),
      [&] { return error_of(api::tokens(client())); },
      "invalid type: integer `5`, expected a string");
  // An answer without data is decoded as if data were null, which is why the text speaks of null
  // although the body contains none.
  expect_decoding_error(
      "profile_update", R"({"success":true})",
      [&] { return error_of(api::profile_update(client(), "x")); },
      "invalid type: null, expected struct MeResponse");
  // Only the id is null here. The optional values of the record are absent, and that alone would
  // be no error.
  expect_decoding_error(
      "pair_create", success_with(R"({"pairing_id":null})"),
      [&] { return error_of(api::pair_create(client())); },
      "invalid type: null, expected a string");
  // The data is a bare text where an object is needed, so the message quotes the text and names
  // the record.
  expect_decoding_error(
      "pair_create", success_with(R"("p1")"), [&] { return error_of(api::pair_create(client())); },
      "invalid type: string \"p1\", expected struct PairingSession");
  expect_decoding_error(
      "pair_status", R"({"success":true})",
      [&] { return error_of(api::pair_status(client(), "p")); },
      "invalid type: null, expected struct PairingStatus");
}

TEST_F(AccountEndpointsTest, RevokeIgnoresWhateverDataComes) {
  // Revocation reads only whether the call succeeded, and true, "1" and 1 all count as success.
  // Data that is absent, an array, or holds a null list, which would fail the device list, makes
  // no difference.
  for (const char* body : {R"({"success":true})", R"({"success":"1","data":[1]})",
                           R"({"success":1,"data":{"tokens":null}})"}) {
    script("auth_revoke", {.body = body, .times = 1});
    const auto result = api::revoke_token(client(), 1);
    EXPECT_TRUE(result) << body << ": " << outcome(result);
  }
}

// ---- error pass-through ----

std::vector<NamedCall> all_methods() {
  // Static, because the lambdas capture nothing and run after this function has returned. A local
  // vector would be gone by then.
  static const std::vector<std::uint8_t> picture{1, 2};
  return {
      {"auth_tokens", [](const ApiClient& c) { return error_of(api::tokens(c)); }},
      {"auth_revoke", [](const ApiClient& c) { return error_of(api::revoke_token(c, 1)); }},
      {"profile_update", [](const ApiClient& c) { return error_of(api::profile_update(c, "x")); }},
      {"profile_avatar",
       [](const ApiClient& c) {
         return error_of(api::profile_avatar(c, picture, "a.png", "image/png"));
       }},
      {"pair_create", [](const ApiClient& c) { return error_of(api::pair_create(c)); }},
      {"pair_status", [](const ApiClient& c) { return error_of(api::pair_status(c, "p")); }},
  };
}

// A fixture of its own, because a parameterized one has a single parameter type: ErrorCase here,
// SentCase above.
class AccountEndpointErrors : public AccountEndpointsTest,
                              public testing::WithParamInterface<ErrorCase> {};

// Every error case runs against all six methods, so an endpoint that turned an error into
// something else would show up under its name. A new endpoint has to be added to all_methods to be
// covered.
TEST_P(AccountEndpointErrors, PassThroughUnchanged) {
  expect_passed_through(all_methods(), GetParam());
}

// The cases come from the shared endpoint support, so that file decides which errors are tested
// here.
INSTANTIATE_TEST_SUITE_P(Cases, AccountEndpointErrors, testing::ValuesIn(common_error_cases()),
                         CaseName{});

}  // namespace
}  // namespace account_endpoints_test
