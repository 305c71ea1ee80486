// The live connection against servers that misbehave: a Close with TCP kept
// open, a ping flood that reads nothing, a handshake that never gets an answer,
// a peer that falls silent. Each attempt must end, and a stop must take effect,
// within the read time-out and a short bound, over ws and wss alike.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/ws/service.hpp"
#include "server/stand_in_server.hpp"
#include "server/test_pki.hpp"
#include "ws_test_support.hpp"

namespace ws_hostile_server_test {
namespace {

using namespace std::chrono_literals;
using tavrin_core::net::ws::build_replay;
using tavrin_core::net::ws::ConnectOptions;
using tavrin_core::net::ws::WsEvent;
using tavrin_test::LiveFault;
using tavrin_test::StandInServer;
using ws_test::CountingClock;
using ws_test::kWait;
using ws_test::LiveRun;
using ws_test::RecordingListener;

// Longer than any stop may take (read time-out, Close write, stop polling),
// far shorter than the handshake time-out or forever.
constexpr auto kStopBound = 5s;

struct Transport {
  const char* name;
  bool tls;
};

std::ostream& operator<<(std::ostream& out, const Transport& t) { return out << t.name; }

// A stand-in server over ws or wss with a user "anna" (token "t0k").
class Hostile : public testing::TestWithParam<Transport> {
 protected:
  Hostile()
      : pki_(GetParam().tls ? std::optional(tavrin_test::make_test_pki()) : std::nullopt),
        trust_(pki_ ? std::make_unique<ws_test::TrustedCa>(pki_->ca_cert_pem) : nullptr),
        server_(pki_ ? ws_test::tls_options(*pki_) : tavrin_test::ServerOptions{}) {
    server_.state().add_user({.username = "anna", .display_name = "Anna", .token = "t0k"});
  }

  // A stop that hangs fails the test; stopping the server then ends the
  // engine's wait, so the test can still finish.
  void expect_prompt_stop(LiveRun& run) {
    const bool stopped = run.stop_and_join_within(kStopBound);
    EXPECT_TRUE(stopped) << "stop did not take effect";
    if (!stopped) server_.stop();
  }

  std::optional<tavrin_test::TestPki> pki_;
  std::unique_ptr<ws_test::TrustedCa> trust_;
  StandInServer server_;
  std::shared_ptr<RecordingListener> listener_ = std::make_shared<RecordingListener>();
  CountingClock clock_;
};

TEST_P(Hostile, ServerCloseWithTcpKeptOpenEndsTheAttemptAtOnce) {
  LiveRun run(std::nullopt, server_.live_url(), "t0k", listener_, clock_);
  ASSERT_TRUE(server_.live_log().wait_for_subscribed(1, kWait));
  server_.apply_live_fault(LiveFault::CloseKeepingTcp);
  EXPECT_TRUE(listener_->wait_for<WsEvent::Connected>(2));
  expect_prompt_stop(run);
  const auto events = listener_->events();
  ASSERT_GE(events.size(), 3u);
  EXPECT_TRUE(events[1].is<WsEvent::Disconnected>());
  EXPECT_TRUE(events[2].is<WsEvent::Connected>());
  ASSERT_FALSE(clock_.pauses().empty());
  EXPECT_EQ(clock_.pauses().front(), 3s);
}

TEST_P(Hostile, StopWithAFullSendBufferTakesEffect) {
  LiveRun run(std::nullopt, server_.live_url(), "t0k", listener_, clock_);
  ASSERT_TRUE(server_.live_log().wait_for_subscribed(1, kWait));
  server_.apply_live_fault(LiveFault::PingFlood);
  // Stalled: the client's pongs fill its send buffer, since nobody reads them.
  ASSERT_TRUE(server_.live_log().wait_for_flood_to_stall(300ms, 4 * kWait));
  expect_prompt_stop(run);
  const auto events = listener_->events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[1].is<WsEvent::Disconnected>());
}

// The server stops reading and answering; the keep-alive ping goes unanswered,
// the attempt ends and the next connection replays what was missed.
TEST_P(Hostile, SilentPeerIsNoticedAndResumedFromTheCursor) {
  LiveRun run(std::nullopt, server_.live_url(), "t0k", listener_, clock_,
              std::make_shared<std::atomic<bool>>(false), ConnectOptions{.idle_timeout = 400ms});
  ASSERT_TRUE(server_.live_log().wait_for_subscribed(1, kWait));
  const auto first = server_.emit_event("messenger-user-online", {{"user_id", 1}});
  ASSERT_TRUE(run.wait_for_seq(first));
  server_.apply_live_fault(LiveFault::Silence);
  server_.emit_event("messenger-user-online", {{"user_id", 2}});
  ASSERT_TRUE(listener_->wait_for<WsEvent::PresenceChanged>(2));
  run.stop_and_join();
  const auto events = listener_->events();
  ASSERT_GE(events.size(), 5u);
  EXPECT_EQ(events[1], (WsEvent{WsEvent::PresenceChanged{1, true}}));
  EXPECT_TRUE(events[2].is<WsEvent::Disconnected>());
  EXPECT_TRUE(events[3].is<WsEvent::Connected>());
  EXPECT_EQ(events[4], (WsEvent{WsEvent::PresenceChanged{2, true}}));
  std::vector<std::string> replays;
  for (const auto& frame : server_.live_log().frames())
    if (frame.action == "replay") replays.push_back(frame.text);
  EXPECT_EQ(replays, std::vector<std::string>{build_replay(first)});
}

// A connection that is only idle stays up: the server answers every ping.
TEST_P(Hostile, IdleConnectionStaysUpThroughKeepAlivePings) {
  LiveRun run(std::nullopt, server_.live_url(), "t0k", listener_, clock_,
              std::make_shared<std::atomic<bool>>(false), ConnectOptions{.idle_timeout = 200ms});
  ASSERT_TRUE(server_.live_log().wait_for_subscribed(1, kWait));
  // Without answered pings the connection would have failed before the third.
  ASSERT_TRUE(server_.live_log().wait_for_pings(3, kWait));
  run.stop_and_join();
  EXPECT_EQ(listener_->count<WsEvent::Connected>(), 1u);
  EXPECT_EQ(listener_->count<WsEvent::Disconnected>(), 1u);
}

struct HangCase {
  const char* name;
  int redirects;  // answered hops before the one that hangs
};

// A stop during the opening handshake, on the first hop or after a redirect.
TEST_P(Hostile, StopDuringAHangingHandshakeTakesEffect) {
  for (const HangCase c : {HangCase{"first hop", 0}, HangCase{"after a redirect", 1}}) {
    SCOPED_TRACE(c.name);
    server_.requests().clear();
    server_.clear_live_handshake_faults();
    if (c.redirects > 0)
      server_.script_live_handshake({.redirect_location = "/ws?token=t0k", .times = c.redirects});
    server_.script_live_handshake({.hang = true});
    auto listener = std::make_shared<RecordingListener>();
    CountingClock clock;
    LiveRun run(std::nullopt, server_.live_url(), "t0k", listener, clock);
    const auto hops = static_cast<std::size_t>(c.redirects) + 1;
    ASSERT_TRUE(server_.requests().wait_for_size(hops, kWait));  // the last one hangs
    expect_prompt_stop(run);
    EXPECT_EQ(listener->events(), std::vector<WsEvent>{WsEvent{WsEvent::Disconnected{}}});
    EXPECT_EQ(clock.attempts(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(LiveHostileServer, Hostile,
                         testing::Values(Transport{"ws", false}, Transport{"wss", true}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace ws_hostile_server_test
