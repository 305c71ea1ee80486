// The demo's cloud holds a folder bigger than one listing, so that the
// application's cap on a folder shows in the demo.
#include <gtest/gtest.h>

#include <algorithm>

#include "api/cloud.hpp"
#include "net/api_client.hpp"
#include "server/cloud_store.hpp"
#include "server/demo_data.hpp"
#include "server/stand_in_server.hpp"

namespace tavrin_test {
namespace demo_cloud_test {
namespace {

namespace api = tavrin_core::api;
using tavrin_core::net::api_client::ApiClient;

TEST(DemoCloud, TheArchiveHoldsMoreThanOneListingShows) {
  StandInServer server;
  seed_demo_data(server.state());
  const auto anna = ApiClient::with_token(server.base_url(), kDemoTokenAnna);
  const auto top = api::cloud_list(anna, 0, 200, 0, std::nullopt, std::nullopt);
  ASSERT_TRUE(top);
  const auto archive =
      std::find_if(top->folders.begin(), top->folders.end(),
                   [](const auto& folder) { return folder.name == "Belege-Archiv"; });
  ASSERT_NE(archive, top->folders.end());

  const auto page = api::cloud_list(anna, archive->id, 200, 0, std::nullopt, std::nullopt);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->files.size(), 200u);
  EXPECT_EQ(page->total_files, kDemoArchiveEntries);
  // A search inside it finds receipts beyond the first page.
  const auto found = api::cloud_list(anna, archive->id, 200, 0, "04999", std::nullopt);
  ASSERT_TRUE(found);
  ASSERT_EQ(found->files.size(), 1u);
  EXPECT_EQ(found->files.front().name, "Beleg 04999.pdf");
}

}  // namespace
}  // namespace tavrin_test
}  // namespace demo_cloud_test
