// The free functions around a sign-in, through the proxies and the library.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "core/message_test_support.hpp"
#include "xbind/app_proxies.hpp"

namespace session_functions_test {
namespace {

namespace binding = tavrin_app::binding;

// Written as plain values, so a change in the core has to be repeated here on purpose.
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
  // Status 200 with "success" false: the failure is in the body alone and must still raise an
  // error. In the raw string \n is a JSON escape, so the decoded text holds a real line break.
  world.server.script_action(
      "messenger-external", "messages",
      {.status = 200, .body = R"({"success":false,"error":"Zeile eins\nzwei"})", .times = 1});
  // The log belongs to the process and not to a client, so entries from earlier tests have to go
  // before one is counted.
  binding::diagnoseLeeren();
  const auto client =
      binding::FfiClient::withToken(world.server.base_url(), tavrin_test::support::kAnnaToken);
  EXPECT_THROW(client.messages(world.group, 10, std::nullopt), binding::FfiApiError);
  const auto lines = binding::diagnoseServermeldungen();
  ASSERT_EQ(lines.size(), 1u);
  // This word is not in the scripted answer, so it has been added on the client side.
  EXPECT_NE(lines[0].find("UNBEKANNT"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find('\n'), std::string::npos) << "one entry, one line";
  binding::diagnoseLeeren();
  EXPECT_TRUE(binding::diagnoseServermeldungen().empty());
}

}  // namespace

namespace {

TEST(MediaRules, SizesKindsAndVideoFormats) {
  namespace b = tavrin_app::binding;
  using b::FfiAttachmentKind;
  using b::FfiSizeVerdict;
  // 25 × 1024 × 1024 bytes.
  EXPECT_EQ(b::uploadMaxBytes(), 26'214'400);
  EXPECT_EQ(b::e2eMaxBytes(), 3'400'000);
  EXPECT_EQ(b::sizeVerdict(26'214'400, "image/png"), FfiSizeVerdict::ok);
  EXPECT_EQ(b::sizeVerdict(26'214'401, "video/mp4"), FfiSizeVerdict::shrinkVideo);
  // The type has to start with "video/" in lower case to be offered shrinking; "Video/mp4" and a
  // bare "video" count as any other file. The limit is checked first, so a size within it, even
  // -1, is ok for any type given here.
  EXPECT_EQ(b::sizeVerdict(26'214'401, "Video/mp4"), FfiSizeVerdict::tooLarge);
  EXPECT_EQ(b::sizeVerdict(26'214'401, "video"), FfiSizeVerdict::tooLarge);
  EXPECT_EQ(b::sizeVerdict(-1, "video"), FfiSizeVerdict::ok);
  EXPECT_EQ(b::e2eSizeVerdict(3'400'001, "video/webm"), FfiSizeVerdict::shrinkVideo);
  const std::vector<std::uint8_t> waveform(64, 7);
  // A voice message needs both an "audio/" type and a waveform that is not empty; otherwise the
  // audio is a plain file. For an image the waveform makes no difference.
  EXPECT_EQ(b::attachmentKind("audio/m4a", waveform), FfiAttachmentKind::voice);
  EXPECT_EQ(b::attachmentKind("audio/m4a", std::vector<std::uint8_t>{}), FfiAttachmentKind::file);
  EXPECT_EQ(b::attachmentKind("audio/m4a", std::nullopt), FfiAttachmentKind::file);
  EXPECT_EQ(b::attachmentKind("image/png", waveform), FfiAttachmentKind::image);
  EXPECT_EQ(b::attachmentKind("IMAGE/PNG", std::nullopt), FfiAttachmentKind::file);
  EXPECT_EQ(b::attachmentKind("audio", waveform), FfiAttachmentKind::file);
  EXPECT_EQ(b::attachmentKind("video/mp4", std::nullopt), FfiAttachmentKind::video);
  EXPECT_TRUE(b::serverAcceptsVideo("video/webm"));
  EXPECT_FALSE(b::serverAcceptsVideo("video/MP4"));
  // The name's ending is compared without regard to case, unlike the type, and has to be accepted
  // as well: the right type with ".mov" is refused.
  EXPECT_TRUE(b::serverAcceptsVideoFile("video/mp4", "Urlaub.MP4"));
  EXPECT_FALSE(b::serverAcceptsVideoFile("video/mp4", "Urlaub.mov"));
  EXPECT_FALSE(b::sizeText(1536).empty());
  EXPECT_EQ(b::audioReducePeaks(std::vector<float>(1000, 0.5F), 64).size(), 64u);
}

// The log empties exactly when a token that was set is replaced by another one
// or removed; setting the first token, or the same one again, keeps it.
TEST(SessionFunctions, DiagnosticsLogIsClearedWhenTheTokenChanges) {
  tavrin_test::support::MessagingWorld world;
  world.seed();
  world.server.script_action(
      "messenger-external", "messages",
      {.status = 200, .body = R"({"success":false,"error":"Abgelehnt"})", .times = 10});
  const auto reader =
      binding::FfiClient::withToken(world.server.base_url(), tavrin_test::support::kAnnaToken);
  // Starts each step with exactly one entry, so an empty log afterwards can only come from
  // setToken. The scripted answer lasts for 10 requests, and the five steps use one each.
  const auto record_one_entry = [&] {
    binding::diagnoseLeeren();
    EXPECT_THROW(reader.messages(world.group, 10, std::nullopt), binding::FfiApiError);
    ASSERT_EQ(binding::diagnoseServermeldungen().size(), 1u);
  };
  // The steps build on each other: each compares its token with the one left by the step before,
  // so their order matters.
  const std::pair<std::optional<std::string>, bool> steps[] = {
      {"erster", false},      // none was set
      {"erster", false},      // the same again
      {"zweiter", true},      // another one
      {std::nullopt, true},   // removed
      {std::nullopt, false},  // none was set
  };
  // Starts without a token, and is not the client that causes the entries. That its token change
  // clears them shows that the log is shared between clients.
  binding::FfiClient client(world.server.base_url());
  for (const auto& [token, clears] : steps) {
    SCOPED_TRACE(token.value_or("(keiner)"));
    record_one_entry();
    client.setToken(token);
    EXPECT_EQ(binding::diagnoseServermeldungen().empty(), clears);
  }
}

}  // namespace
}  // namespace session_functions_test
