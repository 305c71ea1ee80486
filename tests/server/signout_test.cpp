// Sign-out on the stand-in server: the asking token stops working, and only
// that one.
#include <gtest/gtest.h>

#include <string>

#include "server/stand_in_server.hpp"
#include "server/test_http.hpp"

namespace tavrin_test {
namespace signout_test {
namespace {

class SignOutTest : public ::testing::Test {
 protected:
  // Gives one user two valid tokens, her own and a session token, so a test can end one and see
  // whether the other still works.
  SignOutTest() {
    const auto anna =
        server_.state().add_user({.username = "anna", .display_name = "Anna", .token = "tok-anna"});
    server_.state().with([&](StateData& data) { data.session_tokens["tok-sitzung"] = anna.id; });
  }

  // Returns just the HTTP status. An empty token sends no Authorization header at all, and
  // auth_logout is the one action sent as a POST with a JSON body.
  long call(const std::string& action, const std::string& token) {
    CurlRequest request{.url = server_.action_url("messenger-external", action)};
    if (!token.empty()) request.headers.push_back("Authorization: Bearer " + token);
    if (action == "auth_logout") {
      request.method = "POST";
      request.headers.push_back("Content-Type: application/json");
      request.body = "{}";
    }
    return fetch(request).status;
  }

  StandInServer server_;
};

TEST_F(SignOutTest, OnlyTheAskingTokenStopsWorking) {
  EXPECT_EQ(call("auth_logout", "tok-sitzung"), 200);
  EXPECT_EQ(call("me", "tok-sitzung"), 401);
  EXPECT_EQ(call("me", "tok-anna"), 200);

  // Now the user's own token goes, which is stored in a different place than the session token. A
  // second sign-out with it gets 401, as does one without a token.
  EXPECT_EQ(call("auth_logout", "tok-anna"), 200);
  EXPECT_EQ(call("me", "tok-anna"), 401);
  EXPECT_EQ(call("auth_logout", "tok-anna"), 401);
  EXPECT_EQ(call("auth_logout", ""), 401);
}

}  // namespace
}  // namespace tavrin_test
}  // namespace signout_test
