// The free functions around a sign-in, through the proxies and the library.
#include <gtest/gtest.h>

#include <string>

#include "core/message_test_support.hpp"
#include "xbind/app_proxies.hpp"

namespace {

namespace binding = tavrin_app::binding;

TEST(SessionFunctions, ConstantsOfTheCore) {
  EXPECT_EQ(binding::loginPollIntervalMs(), 2000u);
  EXPECT_EQ(binding::coreVersion(), "0.1.0");
}

TEST(SessionFunctions, ServerAddressesAreNormalised) {
  const std::pair<const char*, const char*> cases[] = {
      {"Chat.Example.ORG", "https://chat.example.org"},
      {"  HTTP://Host:80/Pfad/  ", "http://host/Pfad"},
      {"https://host:443", "https://host"},
      {"https://host:8443//", "https://host:8443"},
      {"   ", ""},
      {"://x", "https://://x"},
  };
  for (const auto& [typed, expected] : cases) {
    EXPECT_EQ(binding::normalizeServerUrl(typed), expected) << typed;
  }
}

TEST(SessionFunctions, DiagnosticsLogShowsServerTextsUntilCleared) {
  tavrin_test::support::MessagingWorld world;
  world.seed();
  world.server.script_action(
      "messenger-external", "messages",
      {.status = 200, .body = R"({"success":false,"error":"Zeile eins\nzwei"})", .times = 1});
  binding::diagnoseLeeren();
  const auto client =
      binding::FfiClient::withToken(world.server.base_url(), tavrin_test::support::kAnnaToken);
  EXPECT_THROW(client.messages(world.group, 10, std::nullopt), binding::FfiApiError);
  const auto lines = binding::diagnoseServermeldungen();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("UNBEKANNT"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find('\n'), std::string::npos) << "one entry, one line";
  binding::diagnoseLeeren();
  EXPECT_TRUE(binding::diagnoseServermeldungen().empty());
}

}  // namespace
