// The demo server serves the logos its discovery document names.
#include <gtest/gtest.h>

#include "server/demo_data.hpp"
#include "server/discovery_document.hpp"
#include "server/stand_in_server.hpp"
#include "server/test_http.hpp"

namespace tavrin_test {
namespace demo_branding_test {
namespace {

// Reads both logo references from the default discovery document and fetches them without a token.
// They are appended to the base URL, so they have to be relative to it. Checking the start of the
// PNG signature catches an error page sent with an image type.
TEST(DemoBranding, TheNamedLogosAreServedWithoutAToken) {
  StandInServer server;
  serve_demo_branding(server.paths());
  const auto config = DiscoveryData::default_discovery_document().at("config");
  for (const char* key : {"logo_url", "dark_logo_url"}) {
    const auto answer = fetch({.url = server.base_url() + config.at(key).get<std::string>()});
    EXPECT_EQ(answer.status, 200) << key;
    EXPECT_EQ(answer.header("Content-Type"), "image/png") << key;
    EXPECT_TRUE(answer.body.starts_with("\x89PNG\r\n")) << key;
  }
}

}  // namespace
}  // namespace tavrin_test
}  // namespace demo_branding_test
