// Thread stress under ThreadSanitizer, over TLS against the stand-in server:
// copies of one client sending from several threads at once, and live
// connections started and stopped from several threads. Built only in the
// tsan preset; each test is small, the sanitizer does the checking.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/ws_test_support.hpp"
#include "net/api_client.hpp"
#include "net/ws/service.hpp"
#include "server/stand_in_server.hpp"
#include "server/test_pki.hpp"

namespace {

using namespace std::chrono_literals;
using namespace tavrin_core::net::api_client;
using tavrin_test::StandInServer;
using ws_test::RecordingListener;

constexpr const char* kModule = "messenger-external";
constexpr int kThreads = 6;

// One TLS server for the whole suite, trusted through SSL_CERT_FILE before
// any thread starts (the variable is read, never written, while they run).
class TlsStress : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const auto pki = tavrin_test::make_test_pki();
    ca_file_ = testing::TempDir() + "tavrin-tsan-ca.pem";
    std::ofstream(ca_file_) << pki.ca_cert_pem;
    setenv("SSL_CERT_FILE", ca_file_.c_str(), 1);
    server_ = new StandInServer(
        {.threads = 3, .tls = tavrin_test::TlsOptions{pki.server_chain_pem(), pki.server_key_pem}});
    server_->state().add_user({.username = "anna", .display_name = "Anna", .token = "t0k"});
    server_->actions().add(kModule, "echo", {false, [](tavrin_test::ActionContext& ctx) {
                                               return tavrin_test::ActionResult::ok(ctx.body);
                                             }});
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
    unsetenv("SSL_CERT_FILE");
  }

  static StandInServer& server() { return *server_; }

 private:
  static inline StandInServer* server_ = nullptr;
  static inline std::string ca_file_;
};

TEST_F(TlsStress, CopiesOfOneClientSendFromManyThreads) {
  const ApiClient api = ApiClient::with_token(server().base_url(), "t0k");
  const int per_thread = 30;
  server().requests().clear();
  // A few requests find their connection closed by the server, so some
  // handles open new connections while others are busy.
  const int dropped = 3;
  server().script_action(kModule, "echo", {.drop_connection = true, .times = dropped});
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([api, t, &failures] {
      for (int i = 0; i < per_thread; ++i) {
        const bool is_post = (i + t) % 2 == 0;
        const Json body = {{"thread", t}, {"i", i}};
        auto result = api.call_value(is_post, "echo", kModule, {{"i", std::to_string(i)}},
                                     is_post ? std::optional<Json>(body) : std::nullopt, true);
        if (!result || (is_post && result.value() != body)) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), dropped);
  EXPECT_EQ(server().requests().for_action(kModule, "echo").size(),
            static_cast<std::size_t>(kThreads * per_thread));
}

TEST_F(TlsStress, LiveConnectionsStartAndStopFromManyThreads) {
  const int rounds = 4;
  std::atomic<int> unconnected{0};
  std::vector<std::thread> owners;
  for (int t = 0; t < kThreads / 2; ++t) {
    owners.emplace_back([&unconnected] {
      for (int round = 0; round < rounds; ++round) {
        auto listener = std::make_shared<RecordingListener>();
        auto stop = std::make_shared<std::atomic<bool>>(false);
        auto seq = std::make_shared<std::atomic<std::int64_t>>(-1);
        std::thread live = tavrin_core::net::ws::start_live_thread(
            std::nullopt, server().live_url(), "t0k", listener, stop, seq);
        // Every other round stops at once, racing the connect and the greeting.
        if (round % 2 == 0) {
          if (!listener->wait_for<tavrin_core::net::ws::WsEvent::Connected>(1)) ++unconnected;
          server().emit_event("messenger-typing", {{"conversation_id", 1}});
        }
        stop->store(true);
        live.join();
      }
    });
  }
  for (auto& owner : owners) owner.join();
  EXPECT_EQ(unconnected.load(), 0);
}

}  // namespace
