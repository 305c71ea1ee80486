// The signed-in devices as the settings list them: every sign-in is a device
// of its own under the name it gave, the asking one marked current, the
// user's fixed token only once it is used, and a revoked one stops working at
// once.
#include <gtest/gtest.h>

#include <string>

#include "server/demo_data.hpp"
#include "server/stand_in_server.hpp"
#include "server/test_http.hpp"

namespace tavrin_test {
namespace devices_test {
namespace {

class DevicesTest : public ::testing::Test {
 protected:
  DevicesTest() { seed_demo_data(server_.state()); }

  CurlResponse call(const std::string& action, const std::string& token,
                    std::optional<nlohmann::json> body = std::nullopt) {
    CurlRequest request{.url = server_.action_url("messenger-external", action)};
    if (!token.empty()) request.headers.push_back("Authorization: Bearer " + token);
    if (body) {
      request.method = "POST";
      request.headers.push_back("Content-Type: application/json");
      request.body = body->dump();
    }
    return fetch(request);
  }

  std::string sign_in(const std::string& device_name) {
    const auto answer = call("auth_login", "",
                             nlohmann::json{{"username", "ben"},
                                            {"password", "ben-demo"},
                                            {"device_name", device_name},
                                            {"platform", "linux"}});
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.json()["data"].value("token", "");
  }

  StandInServer server_;
};

TEST_F(DevicesTest, EachSignInIsADeviceAndOnlyTheAskingOneIsCurrent) {
  const std::string laptop = sign_in("Laptop");
  const std::string desktop = sign_in("Arbeitsplatz");
  const auto listed = call("auth_tokens", laptop);
  ASSERT_EQ(listed.status, 200) << listed.body;
  std::string seen;
  std::int64_t desktop_id = 0;
  const nlohmann::json answer = listed.json();
  for (const auto& device : answer["data"]["tokens"]) {
    seen += device["device_name"].get<std::string>() + "/" + device["platform"].get<std::string>() +
            (device["current"].get<bool>() ? " (dieses Gerät)" : "") + "\n";
    if (device["device_name"] == "Arbeitsplatz") desktop_id = device["id"].get<std::int64_t>();
  }
  EXPECT_EQ(seen, "Laptop/linux (dieses Gerät)\nArbeitsplatz/linux\n");

  ASSERT_EQ(call("auth_revoke", laptop, nlohmann::json{{"token_id", desktop_id}}).status, 200);
  EXPECT_EQ(call("me", desktop).status, 401);
  EXPECT_EQ(call("me", laptop).status, 200);

  // The fixed token asks: it is listed from then on, as the current one.
  const auto fixed = call("auth_tokens", "demo-token-ben").json();
  ASSERT_EQ(fixed["data"]["tokens"].size(), 2u) << fixed.dump();
  EXPECT_EQ(fixed["data"]["tokens"][1]["current"], true);
  EXPECT_EQ(call("auth_tokens", laptop).json()["data"]["tokens"].size(), 2u);
}

}  // namespace
}  // namespace devices_test
}  // namespace tavrin_test
