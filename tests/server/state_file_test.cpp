// The server's state file: what a client wrote is there after the server
// starts again on the same file, read back through the client's own calls,
// files and media included; a write cut short leaves the previous state; a
// file it cannot read, lock or own is reported and left alone; a change it
// cannot save fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "api/account.hpp"
#include "api/activity.hpp"
#include "api/cloud.hpp"
#include "api/conversations.hpp"
#include "api/e2e_keys.hpp"
#include "api/e2e_relay.hpp"
#include "api/federation.hpp"
#include "api/federation_invites.hpp"
#include "api/messages.hpp"
#include "api/responses/conversation_responses.hpp"
#include "api/signin.hpp"
#include "api/uploads.hpp"
#include "net/api_client.hpp"
#include "server/activity_store.hpp"
#include "server/conversation_store.hpp"
#include "server/demo_data.hpp"
#include "server/e2e_store.hpp"
#include "server/file_store.hpp"
#include "server/schedule_delivery.hpp"
#include "server/state_file.hpp"
#include "server/test_http.hpp"

namespace tavrin_test {
namespace state_file_test {
namespace {

namespace api = tavrin_core::api;
namespace fs = std::filesystem;
using tavrin_core::net::api_client::ApiClient;

std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A demo server tied to the state file, on a fixed port as scripts/run keeps
// it, listening once its state is there.
struct ServerOnFile {
  ServerOnFile(const fs::path& path, std::uint16_t port)
      : file(path), server(ServerOptions{.port = port, .listen_at_start = false}) {
    const auto error = keep_state(file, server, seed_demo_data, seed_demo_media);
    EXPECT_FALSE(error) << error.value_or("");
  }
  StateFile file;
  StandInServer server;
};

class StateFileTest : public ::testing::Test {
 public:  // the case tables below drive the fixture
  StateFileTest() {
    fs::create_directories(folder_);
    start();
    const auto signed_in =
        api::login(ApiClient::with_token(base_url_, std::nullopt), "anna", "anna-demo",
                   "Testrechner", "linux", std::nullopt, std::nullopt);
    EXPECT_TRUE(signed_in);
    if (signed_in) anna_token_ = signed_in->token;
    anna_ben_ = direct_anna_ben();
  }
  ~StateFileTest() override {
    running_.reset();
    fs::remove_all(folder_);
  }

  std::int64_t direct_anna_ben() {
    return running_->server.state().with([](StateData& data) {
      return find_direct(data, data.find_user_by_username("anna")->id,
                         data.find_user_by_username("ben")->id)
          ->id;
    });
  }

  // Starts the server on the file, on the port of the first start.
  void start() {
    running_ = std::make_unique<ServerOnFile>(path_, port_);
    port_ = running_->server.port();
    base_url_ = running_->server.base_url();
  }
  // A server killed and started again: the new one knows only the file.
  void restart() {
    running_.reset();
    start();
  }

  ApiClient anna() const { return ApiClient::with_token(base_url_, anna_token_); }
  // A download as the application makes it: the path the server named, with a token.
  CurlResponse download(const std::string& path) const {
    return fetch({.url = base_url_ + path, .headers = {"Authorization: Bearer " + anna_token_}});
  }
  ApiClient ben() const { return ApiClient::with_token(base_url_, "demo-token-ben"); }

  std::string timeline() const {
    std::string bodies;
    if (const auto page = api::messages(anna(), anna_ben_, 100, std::nullopt)) {
      for (const auto& message : page->messages) bodies += message.body + "\n";
    }
    return bodies;
  }

  const fs::path folder_ =
      fs::temp_directory_path() / ("tavrin-state-" + std::to_string(::getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  const fs::path path_ = folder_ / "state.json";
  std::uint16_t port_ = 0;
  std::string base_url_;
  std::unique_ptr<ServerOnFile> running_;
  std::string anna_token_;
  std::int64_t anna_ben_ = 0;
};

// ---- round trip per area ----

struct AreaCase {
  const char* area;
  // Changes the area as a client would.
  std::function<void(StateFileTest&)> write;
  // What a client reads of the area, as text.
  std::function<std::string(StateFileTest&)> read;
  const char* expected;  // part of what is read after the change
};

class StateRoundTrip : public StateFileTest, public ::testing::WithParamInterface<AreaCase> {
 public:
  using StateFileTest::anna;
  using StateFileTest::anna_ben_;
  using StateFileTest::ben;
  using StateFileTest::timeline;
};

TEST_P(StateRoundTrip, WhatAClientWroteIsReadBackAfterARestart) {
  GetParam().write(*this);
  const std::string before = GetParam().read(*this);
  ASSERT_NE(before.find(GetParam().expected), std::string::npos) << before;
  restart();
  EXPECT_EQ(GetParam().read(*this), before);
}

template <class T>
std::string or_failure(const T& result, const std::function<std::string()>& text) {
  return result ? text() : std::string("(failed)");
}

const std::vector<tavrin_core::models::E2eOtkPayload> kOneTimeKeys{
    {"AAAAAAAAAAE", "b3RrLW9uZS1wdWJsaWMta2V5LWZvci10ZXN0cy0xMjM"},
    {"AAAAAAAAAAI", "b3RrLXR3by1wdWJsaWMta2V5LWZvci10ZXN0cy00NTY"}};

INSTANTIATE_TEST_SUITE_P(
    Areas, StateRoundTrip,
    ::testing::Values(
        AreaCase{"conversations",
                 [](StateFileTest& self) {
                   const auto made = api::create_conversation(
                       self.anna(), tavrin_core::models::ConversationType::Group, std::nullopt,
                       "Nach dem Neustart", std::vector<std::int64_t>{2, 3});
                   ASSERT_TRUE(made);
                   ASSERT_TRUE(api::conversation_pin(self.anna(), made->id, true));
                 },
                 [](StateFileTest& self) {
                   const auto list =
                       self.anna().get<api::responses::ConversationsResponse>("conversations", {});
                   return or_failure(list, [&] {
                     std::string names;
                     for (const auto& c : list->conversations)
                       names += c.display_name + (c.pinned_at ? " (angeheftet)\n" : "\n");
                     return names;
                   });
                 },
                 "Nach dem Neustart (angeheftet)"},
        AreaCase{"messages and reactions",
                 [](StateFileTest& self) {
                   const auto sent = api::send_message(self.anna(), self.anna_ben_, "Bis morgen!",
                                                       std::nullopt, {});
                   ASSERT_TRUE(sent);
                   ASSERT_TRUE(api::send_reaction(self.ben(), sent->id, "👍", "add"));
                 },
                 [](StateFileTest& self) {
                   const auto page = api::messages(self.anna(), self.anna_ben_, 100, std::nullopt);
                   return or_failure(page, [&] {
                     std::string text;
                     for (const auto& m : page->messages) {
                       text += std::to_string(m.id) + " " + m.body;
                       for (const auto& r : m.reactions) text += " " + r.emoji;
                       text += "\n";
                     }
                     return text;
                   });
                 },
                 "Bis morgen! 👍"},
        AreaCase{
            "receipts",
            [](StateFileTest& self) { ASSERT_TRUE(api::mark_read(self.ben(), self.anna_ben_)); },
            [](StateFileTest& self) {
              const auto statuses = api::read_status(self.anna(), self.anna_ben_);
              return or_failure(statuses, [&] {
                std::string text;
                for (const auto& s : *statuses)
                  text += s.name + " " + s.last_read_at.value_or("ungelesen") + "\n";
                return text;
              });
            },
            "Ben Keller 20"},
        AreaCase{"uploads and files",
                 [](StateFileTest& self) {
                   const std::string bytes = "Einkaufsliste: Brot, Käse";
                   const auto sent = api::upload_file(
                       self.anna(), self.anna_ben_,
                       {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                       "liste.txt", "text/plain", "Für Samstag", {});
                   ASSERT_TRUE(sent);
                 },
                 [](StateFileTest& self) {
                   const auto page = api::messages(self.anna(), self.anna_ben_, 100, std::nullopt);
                   return or_failure(page, [&] {
                     std::string text;
                     for (const auto& m : page->messages)
                       for (const auto& a :
                            m.attachments.value_or(std::vector<tavrin_core::models::Attachment>{}))
                         text += a.original_name + " " + a.mime_type + " " +
                                 std::to_string(a.size) + "\n";
                     return text;
                   });
                 },
                 "liste.txt text/plain 26"},
        AreaCase{"cloud",
                 [](StateFileTest& self) {
                   ASSERT_TRUE(api::cloud_mkdir(self.anna(), "Urlaub 2027 ä", std::nullopt));
                 },
                 [](StateFileTest& self) {
                   const auto listing =
                       api::cloud_list(self.anna(), 0, 100, 0, std::nullopt, std::nullopt);
                   return or_failure(listing, [&] {
                     std::string text;
                     for (const auto& f : listing->folders) text += f.name + "\n";
                     for (const auto& f : listing->files) text += f.name + "\n";
                     return text;
                   });
                 },
                 "Urlaub 2027 ä"},
        AreaCase{"scheduled messages",
                 [](StateFileTest& self) {
                   ASSERT_TRUE(api::schedule_create(self.anna(), self.anna_ben_,
                                                    std::time(nullptr) + 7200, "Erinnerung",
                                                    std::nullopt, {}, {}));
                 },
                 [](StateFileTest& self) {
                   const auto scheduled = api::scheduled_messages(self.anna(), std::nullopt);
                   return or_failure(scheduled, [&] {
                     std::string text;
                     for (const auto& s : *scheduled)
                       text += s.body.value_or("") + " " + std::to_string(s.scheduled_at) + "\n";
                     return text;
                   });
                 },
                 "Erinnerung"},
        AreaCase{"end-to-end directory and relay",
                 [](StateFileTest& self) {
                   ASSERT_TRUE(api::e2e_publish_keys(
                       self.ben(), "ZWQtYmVuLWlkZW50aXR5LWtleS1mb3ItdGVzdHMtMDE",
                       "Y3UtYmVuLWlkZW50aXR5LWtleS1mb3ItdGVzdHMtMDE", kOneTimeKeys));
                   ASSERT_TRUE(api::e2e_publish_keys(
                       self.anna(), "ZWQtYW5uYS1pZGVudGl0eS1rZXktZm9yLXRlc3RzLTE",
                       "Y3UtYW5uYS1pZGVudGl0eS1rZXktZm9yLXRlc3RzLTE", {}));
                   const auto ben_account = api::e2e_account_status(self.ben());
                   ASSERT_TRUE(ben_account);
                   ASSERT_TRUE(api::e2e_send(self.anna(), ben_account->account_id, 0,
                                             "Z2VoZWltZSBOYWNocmljaHQ="));
                 },
                 [](StateFileTest& self) {
                   const auto status = api::e2e_account_status(self.ben());
                   const auto inbox = api::e2e_messages(self.ben());
                   return or_failure(status, [&] {
                     std::string text =
                         "Schlüssel übrig: " + std::to_string(status->otks_remaining) + "\n";
                     if (inbox)
                       for (const auto& m : *inbox)
                         text += std::to_string(m.sender_user_id) + " " + m.ciphertext + "\n";
                     return text;
                   });
                 },
                 "Z2VoZWltZSBOYWNocmljaHQ="},
        AreaCase{"federation",
                 [](StateFileTest& self) {
                   ASSERT_TRUE(api::fed_identity_register(
                       self.anna(), "QW5uYXMgw7ZmZmVudGxpY2hlciBTY2hsw7xzc2Vs", "Anna B."));
                   ASSERT_TRUE(api::fed_invite_create(self.anna(), 3, std::nullopt));
                 },
                 [](StateFileTest& self) {
                   const auto invites = api::fed_invite_list(self.anna());
                   const auto identity = api::fed_identity_me(self.anna());
                   return or_failure(invites, [&] {
                     std::string text;
                     if (identity && identity->identity)
                       text += identity->identity->display_name.value_or("") + "\n";
                     for (const auto& i : invites->invites)
                       text += i.invite_uri.value_or("") + " max " +
                               std::to_string(i.max_uses.value_or(0)) + "\n";
                     return text;
                   });
                 },
                 " max 3"}),
    [](const ::testing::TestParamInfo<AreaCase>& param_info) {
      std::string name;
      for (const char c : std::string(param_info.param.area))
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
      return name;
    });

// ---- tokens, torn writes, unreadable files ----

TEST_F(StateFileTest, ATokenIssuedBeforeTheRestartIsAcceptedAfterIt) {
  const auto seq = running_->server.live_events().current_seq();
  restart();
  EXPECT_TRUE(api::tokens(anna())) << "the sign-in token of the first run";
  EXPECT_FALSE(api::tokens(ApiClient::with_token(base_url_, "kein-token")));
  EXPECT_EQ(running_->server.live_events().current_seq(), seq);
}

TEST_F(StateFileTest, AWriteCutBeforeTheRenameLeavesThePreviousState) {
  ASSERT_TRUE(api::send_message(anna(), anna_ben_, "gesichert", std::nullopt, {}));
  running_->file.stop_before_rename(true);
  ASSERT_TRUE(api::send_message(anna(), anna_ben_, "abgebrochen", std::nullopt, {}));
  ASSERT_TRUE(fs::exists(running_->file.temporary_path()));
  restart();
  const std::string bodies = timeline();
  EXPECT_NE(bodies.find("gesichert"), std::string::npos) << bodies;
  EXPECT_EQ(bodies.find("abgebrochen"), std::string::npos) << bodies;
  // The next change replaces what the cut write left behind.
  ASSERT_TRUE(api::send_message(anna(), anna_ben_, "weiter", std::nullopt, {}));
  EXPECT_FALSE(fs::exists(running_->file.temporary_path()));
  EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(StateFileTest, AStrayTemporaryFileIsIgnored) {
  ASSERT_TRUE(api::send_message(anna(), anna_ben_, "gesichert", std::nullopt, {}));
  running_.reset();
  write_text(path_.string() + ".tmp", "{\"halb");
  start();
  EXPECT_NE(timeline().find("gesichert"), std::string::npos);
}

// ---- ids across a restart and a start over ----

// The ids one run gave out: a device account, a secure message to it, a chat
// message and a group.
struct GivenIds {
  std::int64_t account = 0;
  std::int64_t e2e_message = 0;
  std::int64_t message = 0;
  std::int64_t conversation = 0;
};

// Each call registers a new device of Ben's.
GivenIds give_ids(StateFileTest& self, const std::string& curve) {
  GivenIds ids;
  const std::string device = "tok-ben-" + curve;
  self.running_->server.state().with([&](StateData& data) {
    data.area<E2eData>().device_tokens[device] = data.find_user_by_username("ben")->id;
  });
  const auto ben = api::e2e_publish_keys(ApiClient::with_token(self.base_url_, device),
                                         "ZWQt" + curve, curve, kOneTimeKeys);
  EXPECT_TRUE(ben);
  if (ben) ids.account = ben->account_id;
  EXPECT_TRUE(api::e2e_publish_keys(self.anna(), "ZWQtYW5uYQ" + curve, "YW5uYQ" + curve, {}));
  const auto sent = api::e2e_send(self.anna(), ids.account, 0, "Z2VoZWltZQ==");
  EXPECT_TRUE(sent);
  if (sent) ids.e2e_message = *sent;
  const auto message = api::send_message(self.anna(), self.anna_ben_, "Hallo", std::nullopt, {});
  EXPECT_TRUE(message);
  if (message) ids.message = message->id;
  const auto group =
      api::create_conversation(self.anna(), tavrin_core::models::ConversationType::Group,
                               std::nullopt, "Runde", std::vector<std::int64_t>{2});
  EXPECT_TRUE(group);
  if (group) ids.conversation = group->id;
  return ids;
}

TEST_F(StateFileTest, AStateStartedOverNeverGivesOutAnIdGivenBefore) {
  const auto user_anna = running_->server.state().user_by_token(anna_token_)->id;
  const auto demo_chat = anna_ben_;
  const GivenIds first = give_ids(*this, "a2V5LWVpbnM");

  // The same file: the counters go on where they were.
  restart();
  const GivenIds again = give_ids(*this, "a2V5LXp3ZWk");
  EXPECT_EQ(again.account, first.account + 2) << "after Anna's account of the first run";
  EXPECT_EQ(again.e2e_message, first.e2e_message + 1);
  EXPECT_EQ(again.message, first.message + 1);

  // Started over, as scripts/run --reset-demo does: the demo keeps its ids,
  // everything new gets one that no earlier run gave out.
  running_.reset();
  fs::remove(path_);
  start();
  const auto signed_in =
      api::login(ApiClient::with_token(base_url_, std::nullopt), "anna", "anna-demo", "Testrechner",
                 "linux", std::nullopt, std::nullopt);
  ASSERT_TRUE(signed_in);
  anna_token_ = signed_in->token;
  EXPECT_EQ(running_->server.state().user_by_token(anna_token_)->id, user_anna);
  anna_ben_ = direct_anna_ben();
  EXPECT_EQ(anna_ben_, demo_chat);
  const GivenIds fresh = give_ids(*this, "a2V5LWRyZWk");
  EXPECT_GT(fresh.account, again.account);
  EXPECT_GT(fresh.e2e_message, again.e2e_message);
  EXPECT_GT(fresh.message, again.message);
  EXPECT_GT(fresh.conversation, again.conversation);
}

// ---- stored files ----

TEST_F(StateFileTest, UploadsAndDemoMediaAreServedAfterARestart) {
  const std::string bytes = "Einkaufsliste: Brot, Käse";
  const auto sent = api::upload_file(
      anna(), anna_ben_, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
      "liste.txt", "text/plain", std::nullopt, {});
  ASSERT_TRUE(sent);
  ASSERT_TRUE(sent->attachments && !sent->attachments->empty());
  const std::string upload = *(*sent->attachments)[0].file_url;
  const std::vector<std::string> media = {"/files/9e0f11aa.mp4", "/files/5d1e9a44.m4a",
                                          "/files/thumbs/9e0f11aa_poster.jpg",
                                          "/files/b7f2c1e0.jpg", "/files/0c9ad2f1.pdf"};
  std::vector<std::string> before;
  for (const auto& path : media) before.push_back(download(path).body);
  restart();
  const auto again = download(upload);
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body, bytes);
  EXPECT_EQ(again.header("Content-Type").value_or(""), "text/plain");
  for (std::size_t i = 0; i < media.size(); ++i) {
    const auto served = download(media[i]);
    EXPECT_EQ(served.status, 200) << media[i];
    EXPECT_EQ(served.body, before[i]) << media[i];
  }
  // Beside the state, each file for its owner only.
  for (const auto& entry : fs::directory_iterator(running_->file.files_folder()))
    EXPECT_EQ(entry.status().permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << entry.path();
}

TEST_F(StateFileTest, DemoMediaMissingFromTheFolderOrTheFileAreMadeAgain) {
  running_.reset();
  fs::remove_all(path_.string() + ".files");
  // A state file of before the files were kept names none.
  nlohmann::json state = nlohmann::json::parse(read_text(path_));
  state["areas"].erase("files");
  state["areas"]["conversation_avatars"]["pictures"] = nlohmann::json::array();
  write_text(path_, state.dump());
  start();
  EXPECT_EQ(download("/files/9e0f11aa.mp4").status, 200);
  EXPECT_EQ(download("/files/thumbs/b7f2c1e0_thumb.jpg").status, 200);
  const auto groups = anna().get<api::responses::ConversationsResponse>("conversations", {});
  ASSERT_TRUE(groups);
  int pictures = 0;
  for (const auto& c : groups->conversations) {
    if (!c.avatar_url) continue;
    ++pictures;
    const auto picture = download("/" + *c.avatar_url);
    EXPECT_EQ(picture.status, 200) << *c.avatar_url;
    EXPECT_EQ(picture.header("Content-Type").value_or(""), "image/png");
  }
  EXPECT_GE(pictures, 1);
}

TEST_F(StateFileTest, AMessageTheSenderSentIsNotSentAgainAfterARestart) {
  const auto count = [&] {
    return running_->server.state().with([](StateData& data) {
      return std::count_if(data.area<ActivityData>().scheduled.begin(),
                           data.area<ActivityData>().scheduled.end(),
                           [](const StoredScheduled& s) { return s.status == "sent"; });
    });
  };
  ASSERT_EQ(count(), 0);
  running_->server.state().with(
      [](StateData& data) { data.area<ScheduleClock>().now = std::time(nullptr) + 3 * 24 * 3600; });
  std::promise<void> saved;
  {
    std::jthread sender([&](std::stop_token stop) {
      run_schedule_sender(running_->server.state(), running_->server, stop, [&] {
        EXPECT_FALSE(running_->file.save(running_->server));
        saved.set_value();
      });
    });
    ASSERT_EQ(saved.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
  }
  ASSERT_EQ(count(), 1);
  restart();
  EXPECT_EQ(count(), 1);
}

// ---- one server per file; a change not saved fails ----

TEST_F(StateFileTest, ASecondServerOnTheFileRefusesToStartNamingTheFileAndTheHolder) {
  StateFile second_file(path_);
  StandInServer second(ServerOptions{.listen_at_start = false});
  const auto error = keep_state(second_file, second, seed_demo_data, seed_demo_media);
  ASSERT_TRUE(error);
  EXPECT_NE(error->find(path_.string()), std::string::npos) << *error;
  EXPECT_NE(error->find("process " + std::to_string(::getpid())), std::string::npos) << *error;
  EXPECT_FALSE(second.running());
  // The first one keeps its data.
  ASSERT_TRUE(api::send_message(anna(), anna_ben_, "noch da", std::nullopt, {}));
  restart();
  EXPECT_NE(timeline().find("noch da"), std::string::npos);
}

TEST_F(StateFileTest, AChangeThatCannotBeSavedFailsWithAServerError) {
  // The temporary name taken by a folder: the next write cannot open it.
  fs::create_directory(running_->file.temporary_path());
  const auto sent = api::send_message(anna(), anna_ben_, "verloren", std::nullopt, {});
  ASSERT_FALSE(sent);
  const auto answer =
      fetch({.url = running_->server.action_url("messenger-external", "send"),
             .method = "POST",
             .headers = {"Authorization: Bearer " + anna_token_, "Content-Type: application/json"},
             .body = R"({"conversation_id":)" + std::to_string(anna_ben_) +
                     R"(,"body":"auch verloren"})"});
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(answer.json()["error"], kChangeNotKeptError) << answer.body;
}

TEST_F(StateFileTest, ASymbolicLinkIsWrittenThroughToItsTarget) {
  running_.reset();
  const fs::path target = folder_ / "elsewhere.json";
  fs::rename(path_, target);
  fs::create_symlink(target, path_);
  start();
  ASSERT_TRUE(api::send_message(anna(), anna_ben_, "durch den Link", std::nullopt, {}));
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_NE(read_text(target).find("durch den Link"), std::string::npos);
  restart();
  EXPECT_NE(timeline().find("durch den Link"), std::string::npos);
}

TEST_F(StateFileTest, AreasAndKeysItDoesNotKnowAreKept) {
  running_.reset();
  nlohmann::json state = nlohmann::json::parse(read_text(path_));
  state["areas"]["kalender"] = {{"termine", {1, 2, 3}}};
  state["areas"]["messages"]["entwurf"] = "bleibt";
  state["users"]["spitznamen"] = {{"anna", "Anni"}};
  state["neu"] = true;
  write_text(path_, state.dump());
  start();
  ASSERT_TRUE(api::send_message(anna(), anna_ben_, "geändert", std::nullopt, {}));
  const nlohmann::json after = nlohmann::json::parse(read_text(path_));
  EXPECT_EQ(after["areas"]["kalender"], state["areas"]["kalender"]);
  EXPECT_EQ(after["areas"]["messages"]["entwurf"], "bleibt");
  EXPECT_EQ(after["users"]["spitznamen"], state["users"]["spitznamen"]);
  EXPECT_EQ(after["neu"], true);
  EXPECT_NE(after.dump().find("geändert"), std::string::npos);
}

struct UnreadableCase {
  const char* name;
  std::function<void(const fs::path&)> make;
  const char* reason;  // part of the report
};

class UnreadableStateFile : public ::testing::TestWithParam<UnreadableCase> {
 protected:
  // What a path is, unfollowed: kind, size, time and (when small) content.
  static std::string looks(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return "missing";
    std::string text = std::to_string(info.st_mode) + " " + std::to_string(info.st_size) + " " +
                       std::to_string(info.st_mtim.tv_sec) + "." +
                       std::to_string(info.st_mtim.tv_nsec);
    if (S_ISREG(info.st_mode) && info.st_size < (1 << 20)) text += "\n" + read_text(path);
    return text;
  }
};

TEST_P(UnreadableStateFile, IsReportedWithItsPathAndNeverOverwritten) {
  const fs::path folder = fs::temp_directory_path() /
                          ("tavrin-unreadable-" + std::to_string(::getpid()) + GetParam().name);
  fs::create_directories(folder);
  const fs::path path = folder / "state.json";
  GetParam().make(path);
  const std::string before = looks(path);
  {
    StateFile file(path);
    StandInServer server(ServerOptions{.listen_at_start = false});
    const auto error = keep_state(file, server, seed_demo_data, seed_demo_media);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find(path.string()), std::string::npos) << *error;
    EXPECT_NE(error->find(GetParam().reason), std::string::npos) << *error;
    EXPECT_FALSE(server.running());
    server.start();
    // Nothing of what follows may reach the file.
    server.state().add_user({.username = "neu", .display_name = "Neu", .token = "t-neu"});
    (void)api::send_message(ApiClient::with_token(server.base_url(), "t-neu"), 1, "x", std::nullopt,
                            {});
  }
  EXPECT_EQ(looks(path), before);
  EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
  EXPECT_FALSE(fs::exists(path.string() + ".files"));
  fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableStateFile,
    ::testing::Values(
        UnreadableCase{"NotJson", [](const fs::path& p) { write_text(p, "kein JSON"); },
                       "is not one of this server: "},
        UnreadableCase{"OtherFormat", [](const fs::path& p) { write_text(p, R"({"format":99})"); },
                       "unknown format"},
        UnreadableCase{"WrongType",
                       [](const fs::path& p) {
                         write_text(p, R"({"format":1,"live_seq":0,"areas":{},)"
                                       R"("users":{"users":"anna","next_user_id":1,)"
                                       R"("session_tokens":{}}})");
                       },
                       "type must be array"},
        UnreadableCase{"BadBytes",
                       [](const fs::path& p) {
                         write_text(p,
                                    R"({"format":1,"live_seq":0,)"
                                    R"("users":{"users":[],"next_user_id":1,"session_tokens":{}},)"
                                    R"("areas":{"avatars":{"by_user":[{"user_id":1,)"
                                    R"("file_name":"a.png","content_type":"image/png",)"
                                    R"("bytes":"***"}],"uploads":1}}})");
                       },
                       "not base64"},
        UnreadableCase{"Folder", [](const fs::path& p) { fs::create_directories(p); },
                       "it is not a regular file"},
        // Read as empty once, overwritten at the first change.
        UnreadableCase{"AreasNotAnObject",
                       [](const fs::path& p) {
                         write_text(p, R"({"format":1,"live_seq":0,"areas":[1,2],)"
                                       R"("users":{"users":[],"next_user_id":1,)"
                                       R"("session_tokens":{}}})");
                       },
                       "\"areas\" of the file is not an object"},
        UnreadableCase{"AreaNotAnObject",
                       [](const fs::path& p) {
                         write_text(p, R"({"format":1,"live_seq":0,"areas":{"messages":7},)"
                                       R"("users":{"users":[],"next_user_id":1,)"
                                       R"("session_tokens":{}}})");
                       },
                       "\"messages\" of \"areas\" is not an object"},
        UnreadableCase{
            "NoUsers",
            [](const fs::path& p) { write_text(p, R"({"format":1,"live_seq":0,"areas":{}})"); },
            "the file has no \"users\""},
        // Waited on for a writer before, and deaf to SIGTERM meanwhile.
        UnreadableCase{"Fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                       "it is not a regular file"},
        // Read until memory ran out before.
        UnreadableCase{"LinkToDevZero",
                       [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
                       "it is not a regular file"},
        UnreadableCase{"TooLarge",
                       [](const fs::path& p) {
                         write_text(p, "{}");
                         fs::resize_file(p, kMaxStateFileBytes + 1);  // sparse
                       },
                       "it is larger than"},
        UnreadableCase{"TooDeep",
                       [](const fs::path& p) {
                         const std::size_t depth = 1'000'000;
                         write_text(p, R"({"format":1,"x":)" + std::string(depth, '[') +
                                           std::string(depth, ']') + "}");
                       },
                       "nested deeper than"},
        UnreadableCase{"DanglingLink",
                       [](const fs::path& p) { fs::create_symlink(p.string() + "-nirgends", p); },
                       "cannot follow"}),
    [](const ::testing::TestParamInfo<UnreadableCase>& param_info) {
      return param_info.param.name;
    });

}  // namespace
}  // namespace state_file_test
}  // namespace tavrin_test
