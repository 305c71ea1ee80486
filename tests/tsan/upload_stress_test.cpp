// The chunked upload under ThreadSanitizer: three chunk threads share the
// client, the file, the next index and the first failure. Twenty chunks, the
// third of which fails (refused by the server, or thrown inside the worker),
// over plain HTTP to the stand-in server; the sanitizer does the checking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "api/uploads.hpp"
#include "api/uploads_testing.hpp"
#include "server/conversation_store.hpp"
#include "server/stand_in_server.hpp"
#include "server/upload_store.hpp"

namespace {

using namespace std::chrono_literals;
using tavrin_core::net::api_client::ApiClient;
namespace api = tavrin_core::api;

constexpr std::int64_t kChunkSize = 1'000;
constexpr std::size_t kChunks = 20;
constexpr std::int64_t kFailingChunk = 2;

class UploadStress : public testing::Test {
 protected:
  void SetUp() override {
    const auto anna = server_.state().add_user({.username = "anna", .token = "t0k"});
    server_.state().with([&](tavrin_test::StateData& data) {
      conversation_ = data.area<tavrin_test::ConversationData>()
                          .add({.type = "direct", .members = {{anna.id, "member"}}})
                          .id;
      auto& settings = data.area<tavrin_test::UploadData>().settings;
      settings.chunk_size = kChunkSize;
      settings.chunk_hold = 2ms;
    });
  }

  ApiClient client() const { return ApiClient::with_token(server_.base_url(), "t0k"); }

  // What the server was left with once the upload returned.
  void expect_aborted_after_some_chunks() {
    const auto chunks = server_.requests().for_action("messenger-external", "upload_chunk");
    EXPECT_GE(chunks.size(), 3U);
    // How many chunks go before the others see the failure depends on the
    // scheduler (a starved thread lets the other two send them all); what
    // must hold is that the abort follows the last chunk.
    const auto log = server_.requests().all();
    const auto is = [](const tavrin_test::HttpRequest& request, std::string_view action) {
      return request.param("mod") == "messenger-external/" + std::string(action);
    };
    const auto abort = std::find_if(
        log.begin(), log.end(), [&](const auto& request) { return is(request, "upload_abort"); });
    ASSERT_NE(abort, log.end());
    EXPECT_TRUE(std::none_of(abort, log.end(),
                             [&](const auto& request) { return is(request, "upload_chunk"); }));
    server_.state().with([](tavrin_test::StateData& data) {
      const auto& uploads = data.area<tavrin_test::UploadData>();
      EXPECT_TRUE(uploads.pending.empty());
      EXPECT_EQ(uploads.aborted.size(), 1U);
      EXPECT_LE(uploads.max_chunks_in_flight, api::kChunksInFlight);
    });
  }

  tavrin_test::StandInServer server_{{.threads = 4}};
  std::int64_t conversation_ = 0;
  const std::vector<std::uint8_t> file_ = std::vector<std::uint8_t>(kChunks * kChunkSize, 7);
};

TEST_F(UploadStress, RefusedThirdChunkStopsTheOthers) {
  server_.state().with([](tavrin_test::StateData& data) {
    data.area<tavrin_test::UploadData>().settings.fail_chunk_index = kFailingChunk;
  });
  const auto result = api::upload_file(client(), conversation_, file_, "a.bin",
                                       "application/octet-stream", std::nullopt, {});
  EXPECT_FALSE(result.has_value());
  expect_aborted_after_some_chunks();
}

TEST_F(UploadStress, ThirdChunkThrowingStopsTheOthers) {
  const api::internal::ChunkStep step = [](const ApiClient& sender, std::string_view id,
                                           api::FileBytes file, std::int64_t index,
                                           std::int64_t chunk_size) {
    auto sent = api::upload_single_chunk(sender, id, file, index, chunk_size);
    if (index == kFailingChunk) throw std::bad_alloc();
    return sent;
  };
  EXPECT_THROW(
      (void)api::internal::upload_file_with_step(client(), conversation_, file_, "a.bin", step),
      std::bad_alloc);
  expect_aborted_after_some_chunks();
}

}  // namespace
