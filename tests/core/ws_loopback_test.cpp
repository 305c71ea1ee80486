// The live connection over real sockets: TLS verification, handshake
// redirects, and no event lost while the connection keeps breaking.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net/ws/service.hpp"
#include "server/stand_in_server.hpp"
#include "server/test_pki.hpp"
#include "ws_test_support.hpp"

namespace ws_loopback_test {
namespace {

using namespace std::chrono_literals;
using tavrin_core::net::ws::connect_websocket;
using tavrin_core::net::ws::ReadKind;
using tavrin_core::net::ws::WsEvent;
using tavrin_test::StandInServer;
using ws_test::CountingClock;
using ws_test::kWait;
using ws_test::LiveRun;
using ws_test::RecordingListener;
using ws_test::tls_options;
using ws_test::TrustedCa;

std::string replace_host(std::string url, const std::string& from, const std::string& to) {
  url.replace(url.find(from), from.size(), to);
  return url;
}

// ---- TLS ----

TEST(LiveTls, ConnectsToAVerifiedServerAndReceivesEvents) {
  const auto pki = tavrin_test::make_test_pki();
  StandInServer server(tls_options(pki));
  server.state().add_user({.username = "anna", .display_name = "Anna", .token = "t0k"});
  // Has to be in place before the first connect, since the server's certificate comes from a CA
  // made just for this test.
  TrustedCa trust(pki.ca_cert_pem);
  // The same certificate must match once by IP address and once by DNS name.
  for (const std::string host : {"127.0.0.1", "localhost"}) {
    // The server and its log serve both rounds; without clearing, the waits for one subscription
    // and one close could be met by the previous round.
    server.live_log().clear();
    auto listener = std::make_shared<RecordingListener>();
    CountingClock clock;
    LiveRun run(std::nullopt, replace_host(server.live_url(), "127.0.0.1", host), "t0k", listener,
                clock);
    ASSERT_TRUE(listener->wait_for<WsEvent::Connected>(1)) << host;
    // A fresh start asks for no replay, so an event emitted before the subscription could be
    // missed for good.
    ASSERT_TRUE(server.live_log().wait_for_subscribed(1, kWait));
    server.emit_event("messenger-typing",
                      {{"conversation_id", 1}, {"user_id", 2}, {"user_name", "B"}});
    ASSERT_TRUE(listener->wait_for<WsEvent::Typing>(1)) << host;
    run.stop_and_join();
    EXPECT_TRUE(server.live_log().wait_for_closes(1, kWait));
  }
}

// Refusal has to come during the TLS handshake: the client gets no connection and the server sees
// no request for /ws, so the token in the URL was never sent.
TEST(LiveTls, RefusesAnUntrustedOrMisnamedServer) {
  const auto pki = tavrin_test::make_test_pki();
  const auto other = tavrin_test::make_test_pki();
  // This certificate names only example.invalid, while the URL says 127.0.0.1. The loop trusts its
  // own CA, so the name check alone has to refuse it.
  const auto misnamed =
      tavrin_test::make_test_pki({.dns_names = {"example.invalid"}, .ip_addresses = {}});
  struct Case {
    const char* name;
    const tavrin_test::TestPki& served;
    const tavrin_test::TestPki& trusted;
  };
  for (const Case& c : {Case{"untrusted", pki, other}, Case{"misnamed", misnamed, misnamed}}) {
    StandInServer server(tls_options(c.served));
    server.state().add_user({.username = "anna", .display_name = "Anna", .token = "t0k"});
    TrustedCa trust(c.trusted.ca_cert_pem);
    EXPECT_EQ(connect_websocket(server.live_url() + "?token=t0k"), nullptr) << c.name;
    EXPECT_TRUE(server.requests().for_path("/ws").empty()) << c.name;
  }
}

TEST(LiveTls, PlainWebSocketToATlsServerFails) {
  const auto pki = tavrin_test::make_test_pki();
  StandInServer server(tls_options(pki));
  EXPECT_EQ(connect_websocket(replace_host(server.live_url(), "wss://", "ws://") + "?token=x"),
            nullptr);
}

// ---- redirects on the opening handshake ----

struct RedirectCase {
  const char* name;
  // Redirects the server answers before it accepts a handshake.
  int redirects;
  bool relative;
  bool connects;
};

std::ostream& operator<<(std::ostream& out, const RedirectCase& c) { return out << c.name; }

class Redirects : public testing::TestWithParam<RedirectCase> {};

TEST_P(Redirects, FollowsAtMostThree) {
  const auto& c = GetParam();
  StandInServer server;
  server.state().add_user({.username = "anna", .display_name = "Anna", .token = "t0k"});
  // The token is repeated here because the redirected request takes its query from Location, not
  // from the first URL.
  const std::string location =
      c.relative ? "/ws?token=t0k"
                 : replace_host(server.live_url(), "ws://", "http://") + "?token=t0k";
  server.script_live_handshake({.redirect_location = location, .times = c.redirects});
  auto connection = connect_websocket(server.live_url() + "?token=t0k");
  EXPECT_EQ(connection != nullptr, c.connects);
  const auto handshakes = server.requests().for_path("/ws").size();
  // The first request plus each followed redirect, of which there are at most three: none gives 1
  // handshake, three give 4. With four redirects the count is also 4, as the last answer is
  // received but not followed.
  EXPECT_EQ(handshakes, static_cast<std::size_t>(std::min(c.redirects, 3) + 1));
  if (connection) {
    // Reading the greeting shows that the connection left after the redirects is usable, not
    // merely non-null.
    const auto greeting = connection->read();
    EXPECT_EQ(greeting.kind, ReadKind::Text);
    EXPECT_EQ(greeting.text, R"({"seq":0,"type":"welcome"})");
  }
}

INSTANTIATE_TEST_SUITE_P(Handshake, Redirects,
                         testing::Values(RedirectCase{"none", 0, false, true},
                                         RedirectCase{"one_absolute", 1, false, true},
                                         RedirectCase{"three_absolute", 3, false, true},
                                         RedirectCase{"three_relative", 3, true, true},
                                         RedirectCase{"four", 4, false, false},
                                         RedirectCase{"four_relative", 4, true, false}),
                         [](const auto& param) { return std::string(param.param.name); });

// The kind and size of the first read that does not time out, within `tries` reads.
std::pair<ReadKind, std::size_t> read_past_timeouts(tavrin_core::net::ws::WsConnection& connection,
                                                    int tries) {
  for (int i = 0; i < tries; ++i) {
    const auto result = connection.read();
    if (result.kind != ReadKind::TimedOut) return {result.kind, result.text.size()};
  }
  // Reached only when each of the reads timed out; callers see it as a mismatch with the kind they
  // expect.
  return {ReadKind::TimedOut, 0};
}

TEST(LiveTransport, ReadTimesOutWithoutLosingTheNextMessage) {
  StandInServer server;
  server.state().add_user({.username = "anna", .display_name = "Anna", .token = "t0k"});
  auto connection = connect_websocket(server.live_url() + "?token=t0k");
  ASSERT_NE(connection, nullptr);
  ASSERT_TRUE(connection->set_read_timeout(20ms));
  EXPECT_EQ(connection->read().kind, ReadKind::Text);  // greeting
  EXPECT_EQ(connection->read().kind, ReadKind::TimedOut);
  const std::string big(200000, 'x');
  // With a 20 ms time-out, reads may give up while this message is still arriving. The full length
  // at the end shows that no part was dropped: 20 bytes before the padding and 2 after it make the
  // 22 added below.
  server.send_raw_live_frame(R"({"events":[],"pad":")" + big + "\"}");
  EXPECT_EQ(read_past_timeouts(*connection, 500), std::pair(ReadKind::Text, big.size() + 22));
  server.close_live_connections();
  EXPECT_EQ(read_past_timeouts(*connection, 500).first, ReadKind::Close);
}

// The owner's stop ends a read that waits on a quiet line at once, so that
// stopping (and quitting) never waits out the read time-out: an hour here,
// so without it the test would hang.
TEST(LiveTransport, AStopEndsAWaitingRead) {
  StandInServer server;
  server.state().add_user({.username = "anna", .display_name = "Anna", .token = "t0k"});
  // Declared before the connection, which is given its address, so it is destroyed after it.
  std::atomic<bool> stop{false};
  auto connection = connect_websocket(server.live_url() + "?token=t0k", {.stop = &stop});
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(connection->read().kind, ReadKind::Text);  // greeting
  ASSERT_TRUE(connection->set_read_timeout(std::chrono::hours(1)));
  // Started after the last ASSERT: an early return past a joinable std::thread would terminate the
  // process.
  std::thread stopper([&] {
    std::this_thread::sleep_for(50ms);
    stop.store(true);
  });
  // A stop looks the same as an ordinary time-out, so a caller has to check its own flag to tell
  // them apart.
  EXPECT_EQ(connection->read().kind, ReadKind::TimedOut);
  stopper.join();
}

TEST(LiveTransport, MessageOverTheLimitFailsTheRead) {
  using tavrin_core::net::ws::kMessageLimit;
  StandInServer server;
  server.state().add_user({.username = "anna", .display_name = "Anna", .token = "t0k"});
  auto connection = connect_websocket(server.live_url() + "?token=t0k");
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(connection->read().kind, ReadKind::Text);  // greeting
  // The limit is inclusive: a message of exactly kMessageLimit bytes arrives whole, and one byte
  // more fails the read instead of being cut short.
  server.send_raw_live_frame(std::string(kMessageLimit, ' '));
  EXPECT_EQ(read_past_timeouts(*connection, 60), std::pair(ReadKind::Text, kMessageLimit));
  server.send_raw_live_frame(std::string(kMessageLimit + 1, ' '));
  EXPECT_EQ(read_past_timeouts(*connection, 60).first, ReadKind::Failed);
}

// Once under TLS, the handshake (and the token in its URL) never continues in
// the clear; a redirect to another wss endpoint is followed.
TEST(LiveTls, RedirectFromWssToWsIsRefused) {
  const auto pki = tavrin_test::make_test_pki();
  StandInServer secure(tls_options(pki));
  StandInServer plain;
  // Both servers know the token, so a refusal cannot come from the plain server rejecting the
  // user.
  for (auto* server : {&secure, &plain})
    server->state().add_user({.username = "anna", .display_name = "Anna", .token = "t0k"});
  TrustedCa trust(pki.ca_cert_pem);
  const std::string https = replace_host(secure.live_url(), "wss://", "https://") + "?token=t0k";
  const std::string http = replace_host(plain.live_url(), "ws://", "http://") + "?token=t0k";
  struct Case {
    std::string location;
    bool connects;
  };
  for (const Case& c :
       {Case{plain.live_url() + "?token=t0k", false}, Case{http, false}, Case{https, true}}) {
    secure.requests().clear();
    plain.requests().clear();
    secure.script_live_handshake({.redirect_location = c.location, .times = 1});
    EXPECT_EQ(connect_websocket(secure.live_url() + "?token=t0k") != nullptr, c.connects)
        << c.location;
    EXPECT_TRUE(plain.requests().all().empty()) << c.location;
    // A refused redirect leaves only the request that was answered with it; a followed one adds a
    // second on the same server.
    EXPECT_EQ(secure.requests().size(), c.connects ? 2u : 1u) << c.location;
  }
}

// ---- no event lost ----

// The server emits events while the connection is dropped, closed, refused and
// the server restarted on the same port; through replay after its cursor the
// listener sees every event exactly once, in order.
TEST(LiveResume, NoEventLostThroughDropsRefusalsAndRestarts) {
  constexpr int kEvents = 400;
  constexpr int kFaults = 12;
  StandInServer server;
  server.state().add_user({.username = "anna", .display_name = "Anna", .token = "t0k"});
  auto listener = std::make_shared<RecordingListener>();
  CountingClock clock;
  clock.real_sleep = 1ms;  // a 3 s pause takes 15 ms
  LiveRun run(std::nullopt, server.live_url(), "t0k", listener, clock);
  ASSERT_TRUE(server.live_log().wait_for_subscribed(1, kWait));

  std::mutex server_running;  // stop()/restart() must not overlap with emitting
  // Traced so that a failure message shows which random choices led to it; thread timing still
  // varies between runs.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));

  // An ASSERT in the fault loop may return early; std::jthread then joins in its destructor,
  // before the mutex and the server it uses go away.
  std::jthread emitter([&] {
    std::mt19937 random(seed);
    for (int i = 0; i < kEvents;) {
      std::lock_guard lock(server_running);
      // About one round in eight sends three events as one batch. The bound keeps ids below
      // kEvents: at 398 no batch fits, so 398 and 399 go out singly.
      if (random() % 8 == 0 && i + 3 <= kEvents) {
        std::vector<tavrin_test::LiveEvent> events;
        for (int j = 0; j < 3; ++j, ++i)
          events.push_back({"messenger-message", {{"conversation_id", 1}, {"message_id", i}}});
        server.emit_batch(std::move(events));
      } else {
        server.emit_event("messenger-message", {{"conversation_id", 1}, {"message_id", i++}});
      }
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 1500));
    }
  });

  // A generator of its own, because std::mt19937 may not be shared between threads without
  // locking.
  std::mt19937 random(seed + 1);
  for (int fault = 0; fault < kFaults; ++fault) {
    // Every fault breaks an established, subscribed connection.
    ASSERT_TRUE(listener->wait_for<WsEvent::Connected>(static_cast<std::size_t>(fault) + 1));
    ASSERT_TRUE(server.live_log().wait_for_subscribed(1, kWait));
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 40));
    switch (fault % 4) {
      case 0: server.drop_live_connections(); break;
      case 1: server.close_live_connections(1012); break;
      case 2:
        // Scripted before the drop, or the client could reconnect before the refusals are in
        // place.
        server.script_live_handshake({.status = 503, .times = 2});
        server.drop_live_connections();
        break;
      case 3: {
        {
          // Released again before the restart, so the emitter can go on while the server is down;
          // such events reach the listener only through replay.
          std::lock_guard lock(server_running);
          server.stop();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 30));
        std::lock_guard lock(server_running);
        server.restart();
        break;
      }
    }
  }
  emitter.join();

  // Keeps delivery order and duplicates, so one comparison with 0 to 399 detects a lost, repeated
  // or misplaced event.
  const auto messages = [](const std::vector<WsEvent>& events) {
    std::vector<std::int64_t> ids;
    for (const auto& event : events)
      if (const auto* message = event.get_if<WsEvent::Message>())
        ids.push_back(message->message_id);
    return ids;
  };
  ASSERT_TRUE(listener->wait_until(
      [&](const std::vector<WsEvent>& events) { return messages(events).size() >= kEvents; }, 60s));
  // Twelve faults make thirteen connections, as the last fault has to be recovered from too.
  ASSERT_TRUE(listener->wait_for<WsEvent::Connected>(static_cast<std::size_t>(kFaults) + 1));
  ASSERT_TRUE(server.live_log().wait_for_subscribed(1, kWait));
  std::this_thread::sleep_for(300ms);  // a duplicate would show up now, after the replay wait
  run.stop_and_join();

  std::vector<std::int64_t> expected(kEvents);
  for (int i = 0; i < kEvents; ++i) expected[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(messages(listener->events()), expected);
  EXPECT_GE(listener->count<WsEvent::Connected>(), static_cast<std::size_t>(kFaults) + 1);
  // The cursor must end at the server's newest sequence number, not just have delivered the
  // events.
  EXPECT_EQ(run.seq(), server.live_events().current_seq());
}

}  // namespace
}  // namespace ws_loopback_test
