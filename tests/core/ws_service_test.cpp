// The live connection engine against the stand-in server on 127.0.0.1:
// the frames it sends, its cursor, stopping and the pauses between attempts.
#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "net/ws/service.hpp"
#include "server/stand_in_server.hpp"
#include "ws_test_support.hpp"

namespace ws_service_test {
namespace {

using namespace std::chrono_literals;
using tavrin_core::net::ws::build_replay;
using tavrin_core::net::ws::build_subscribe;
using tavrin_core::net::ws::live_url_with_token;
using tavrin_core::net::ws::PauseSchedule;
using tavrin_core::net::ws::WebSocketService;
using tavrin_core::net::ws::WsEvent;
using tavrin_test::StandInServer;
using ws_test::CountingClock;
using ws_test::kWait;
using ws_test::LiveRun;
using ws_test::RecordingListener;

// Tests the live engine from its pure parts outwards: frame texts, token encoding, start sequence
// and pause schedule first, then whole runs against a local server, and one run over an injected
// connection that throws. An engine run reports to a recording listener, exposes its cursor
// through run.seq() and takes its pauses from a counting clock, so back-offs of up to a minute can
// be checked from the recorded values. Tests that break a connection first wait until the server
// has seen the subscription, since an earlier break could discard it.
const std::string kSubscribe = R"({"action":"subscribe","topics":["messenger","user"]})";

// ---- pure pieces ----

TEST(LiveProtocol, SubscribeAndReplayTextsAreExact) {
  EXPECT_EQ(build_subscribe(), kSubscribe);
  EXPECT_EQ(build_subscribe().size(), 52u);
  EXPECT_EQ(build_replay(42), R"({"action":"replay","since_seq":42})");
  EXPECT_EQ(build_replay(42).size(), 34u);
  EXPECT_EQ(build_replay(0), R"({"action":"replay","since_seq":0})");
  // The largest 64-bit value has to be printed digit for digit; a detour through double would
  // round it to ...808.
  EXPECT_EQ(build_replay(9223372036854775807),
            R"({"action":"replay","since_seq":9223372036854775807})");
}

TEST(LiveProtocol, TokenIsPercentEncodedByteByByte) {
  struct Case {
    std::string token;
    std::string url;
  };
  // Letters, digits and - . _ ~ stay as they are; each other byte becomes % and two uppercase hex
  // digits, so a two-byte UTF-8 letter gives two escapes and a space gives %20, not a plus. The
  // last token states its length because a NUL would otherwise end the literal.
  const std::vector<Case> cases{
      {"a b/c", "ws://h/ws?token=a%20b%2Fc"},
      {"\xC3\xBC", "ws://h/ws?token=%C3%BC"},
      {"", "ws://h/ws?token="},
      {"AZaz09-._~", "ws://h/ws?token=AZaz09-._~"},
      {"+=&?%#", "ws://h/ws?token=%2B%3D%26%3F%25%23"},
      {std::string("\x00\x7f\xff", 3), "ws://h/ws?token=%00%7F%FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(live_url_with_token("ws://h/ws", c.token), c.url);
  // The owner's URL is not inspected.
  EXPECT_EQ(live_url_with_token("ws://h/ws?x=1", "t"), "ws://h/ws?x=1?token=t");
}

TEST(LiveProtocol, StartSequenceDecidesResuming) {
  const auto fresh = WebSocketService::from_start(std::nullopt, "u", "t");
  EXPECT_FALSE(fresh.resume);
  const auto resuming = WebSocketService::from_start(100, "u", "t");
  EXPECT_TRUE(resuming.resume);
  EXPECT_EQ(resuming.start_seq, 100);
  // Having a value at all means resuming, whatever its sign; a negative one is raised to 0, so
  // replay never asks for a sequence below zero.
  const auto negative = WebSocketService::from_start(-5, "u", "t");
  EXPECT_TRUE(negative.resume);
  EXPECT_EQ(negative.start_seq, 0);
}

TEST(LiveProtocol, PauseScheduleDoublesToSixtySeconds) {
  PauseSchedule failing;
  std::vector<long> seconds;
  // The argument says whether the attempt that just ended had been connected.
  for (int i = 0; i < 8; ++i) seconds.push_back(failing.next(false).count() / 1000);
  // Starts at 3 s and doubles up to the cap: 48 would become 96 and is cut to 60.
  EXPECT_EQ(seconds, (std::vector<long>{3, 6, 12, 24, 48, 60, 60, 60}));

  PauseSchedule after_connection;
  // A connected attempt resets the schedule and takes its first step, so the failure after it
  // waits 6 s, not 3 s again.
  EXPECT_EQ(after_connection.next(true), 3000ms);
  EXPECT_EQ(after_connection.next(false), 6000ms);
  EXPECT_EQ(after_connection.next(false), 12000ms);
  EXPECT_EQ(after_connection.next(true), 3000ms);

  // A counter at the 32-bit maximum must stay there; wrapping to 0 would bring the pause back to 3
  // s.
  PauseSchedule saturated{4294967295u};
  EXPECT_EQ(saturated.next(false), 60000ms);
  EXPECT_EQ(saturated.attempts, 4294967295u);
}

// ---- against the stand-in server ----

class LiveEngine : public testing::Test {
 protected:
  void SetUp() override {
    server.state().add_user({.username = "anna", .display_name = "Anna", .token = "t0k"});
  }

  // Frames of all connections so far, in the order the server logged them; after a reconnect the
  // list still begins with those of the first connection.
  std::vector<std::string> sent_texts() {
    std::vector<std::string> texts;
    for (const auto& frame : server.live_log().frames()) texts.push_back(frame.text);
    return texts;
  }

  StandInServer server;
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
  CountingClock clock;
};

TEST_F(LiveEngine, StopBeforeStartDoesNothing) {
  {
    LiveRun run(std::nullopt, server.live_url(), "t0k", listener, clock,
                std::make_shared<std::atomic<bool>>(true));
    run.join();
    // -1 is what the cell holds before the engine has written to it. A run that connects and stops
    // ahead of the greeting leaves 0 instead.
    EXPECT_EQ(run.seq(), -1);  // nothing published
  }
  EXPECT_TRUE(listener->events().empty());
  EXPECT_EQ(clock.attempts(), 0u);
  EXPECT_TRUE(server.requests().for_path("/ws").empty());
}

TEST_F(LiveEngine, TokenReachesTheServerEncoded) {
  server.state().add_user({.username = "bert", .display_name = "Bert", .token = "a b/c\xC3\xBC"});
  LiveRun run(std::nullopt, server.live_url(), "a b/c\xC3\xBC", listener, clock);
  ASSERT_TRUE(listener->wait_for<WsEvent::Connected>(1));
  const auto requests = server.requests().for_path("/ws");
  ASSERT_FALSE(requests.empty());
  // Compares the query before the server decodes it. The Connected event above covers the other
  // half: the decoded token matched the user's.
  EXPECT_EQ(requests.front().raw_query, "token=a%20b%2Fc%C3%BC");
}

struct GreetingCase {
  const char* name;
  std::optional<std::int64_t> start;  // none: a fresh start
  std::int64_t greeting;
  std::vector<std::string> sent;  // texts of the first connection
  std::int64_t cursor;            // cell after the greeting
};

std::ostream& operator<<(std::ostream& out, const GreetingCase& c) { return out << c.name; }

class Greeting : public LiveEngine, public testing::WithParamInterface<GreetingCase> {};

// A fresh start sends only a subscribe and adopts the greeting's number, with negatives raised to
// 0. A resuming start also sends a replay and keeps its own cursor unless the greeting is lower,
// in which case it falls back to 0.
TEST_P(Greeting, SubscribesReplaysAndSetsTheCursor) {
  const auto& c = GetParam();
  // Set before the run starts, because the greeting goes out as soon as the client connects.
  server.set_greeting_seq(c.greeting);
  LiveRun run(c.start, server.live_url(), "t0k", listener, clock);
  ASSERT_TRUE(server.live_log().wait_for_frames(c.sent.size(), kWait));
  ASSERT_TRUE(run.wait_for_seq(c.cursor));
  EXPECT_EQ(sent_texts(), c.sent);
}

// With cursor 100 and greeting 150 the cursor stays 100: jumping to 150 would skip the events in
// between if the connection broke before the replay arrived. With greeting 20 the old cursor lies
// ahead of the server, so the replay starts from 0.
INSTANTIATE_TEST_SUITE_P(
    Cursor, Greeting,
    testing::Values(
        GreetingCase{"fresh", std::nullopt, 42, {kSubscribe}, 42},
        GreetingCase{"fresh_negative", std::nullopt, -7, {kSubscribe}, 0},
        GreetingCase{"resuming_behind_server", 100, 150, {kSubscribe, build_replay(100)}, 100},
        GreetingCase{"server_lower_than_cursor", 100, 20, {kSubscribe, build_replay(0)}, 0},
        GreetingCase{"resuming_from_zero", 0, 0, {kSubscribe, build_replay(0)}, 0},
        GreetingCase{"resuming_equal", 30, 30, {kSubscribe, build_replay(30)}, 30}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(LiveEngine, FreshStartResumesAfterItsCursorOnReconnect) {
  server.set_greeting_seq(42);
  LiveRun run(std::nullopt, server.live_url(), "t0k", listener, clock);
  ASSERT_TRUE(run.wait_for_seq(42));
  // The reset below would discard a subscribe the server has not read yet.
  ASSERT_TRUE(server.live_log().wait_for_subscribed(1, kWait));
  server.send_raw_live_frame(
      R"({"seq":57,"events":[{"type":"messenger-user-online","data":{"user_id":1}}]})");
  // The batch has to be processed before the drop, or the replay would start from 42.
  ASSERT_TRUE(run.wait_for_seq(57));
  // Higher than the cursor on purpose: the replay must ask for what follows 57, since starting
  // from the greeting would lose 58 to 60.
  server.set_greeting_seq(60);
  server.drop_live_connections();
  // One subscribe from the first connection, then a subscribe and a replay from the second.
  ASSERT_TRUE(server.live_log().wait_for_frames(3, kWait));
  EXPECT_EQ(sent_texts(), (std::vector<std::string>{kSubscribe, kSubscribe, build_replay(57)}));
  ASSERT_TRUE(listener->wait_for<WsEvent::Connected>(2));
  const auto events = listener->events();
  ASSERT_GE(events.size(), 4u);
  EXPECT_TRUE(events[0].is<WsEvent::Connected>());
  EXPECT_EQ(events[1], (WsEvent{WsEvent::PresenceChanged{1, true}}));
  EXPECT_TRUE(events[2].is<WsEvent::Disconnected>());
  EXPECT_TRUE(events[3].is<WsEvent::Connected>());
}

struct BatchCase {
  const char* name;
  std::string frame;
  std::size_t delivered;
  std::int64_t cursor;  // after the batch; it starts at 10
};

std::ostream& operator<<(std::ostream& out, const BatchCase& c) { return out << c.name; }

class Batch : public LiveEngine, public testing::WithParamInterface<BatchCase> {};

// Builds a frame of typing events with user ids counting from 0. The seq text is inserted as
// given, so a caller can pass a number, a quoted string or something unreadable; an empty text
// leaves the key out. With decodable false the entries carry a null user_name and no user_id, and
// none of them is delivered.
std::string batch(const std::string& seq, int events, bool decodable = true) {
  std::string list;
  for (int i = 0; i < events; ++i) {
    if (i > 0) list += ",";
    list += decodable
                ? R"({"type":"messenger-typing","data":{"user_id":)" + std::to_string(i) + "}}"
                : R"({"type":"messenger-typing","data":{"user_name":null}})";
  }
  std::string text = R"({"events":[)" + list + "]";
  if (!seq.empty()) text += R"(,"seq":)" + seq;
  return text + "}";
}

TEST_P(Batch, DeliversEveryEventAndMovesTheCursorOnlyForward) {
  const auto& c = GetParam();
  server.set_greeting_seq(10);
  LiveRun run(std::nullopt, server.live_url(), "t0k", listener, clock);
  // The greeting's 10 must be in place first, since the cases are measured against it.
  ASSERT_TRUE(run.wait_for_seq(10));
  server.send_raw_live_frame(c.frame);
  // A marker batch without seq: once it is delivered, the batch under test is
  // delivered and published.
  server.send_raw_live_frame(
      R"({"events":[{"type":"messenger-user-offline","data":{"user_id":999}}]})");
  ASSERT_TRUE(listener->wait_for<WsEvent::PresenceChanged>(1));
  // The marker is a presence event, so it does not add to this count.
  EXPECT_EQ(listener->count<WsEvent::Typing>(), c.delivered);
  EXPECT_EQ(run.seq(), c.cursor);
}

// Delivery does not depend on seq: batch 7 still hands over its three events while the cursor
// stays at 10. The cursor moves even if nothing can be delivered, as with 15 and 20, so such
// batches are not replayed again. A quoted "12" counts as 12, an unreadable seq as none, and a
// frame without events is ignored despite its 99.
INSTANTIATE_TEST_SUITE_P(Cursor, Batch,
                         testing::Values(BatchCase{"higher", batch("12", 2), 2, 12},
                                         BatchCase{"lower", batch("7", 3), 3, 10},
                                         BatchCase{"equal", batch("10", 1), 1, 10},
                                         BatchCase{"without_seq", batch("", 2), 2, 10},
                                         BatchCase{"seq_as_string", batch(R"("12")", 1), 1, 12},
                                         BatchCase{"seq_unreadable", batch(R"("x")", 1), 1, 10},
                                         BatchCase{"seq_zero", batch("0", 1), 1, 10},
                                         BatchCase{"none_decodes", batch("15", 3, false), 0, 15},
                                         BatchCase{"empty", batch("20", 0), 0, 20},
                                         BatchCase{"other_frame", R"({"seq":99})", 0, 10},
                                         BatchCase{"not_json", "seq 99", 0, 10}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(LiveEngine, StopWhileConnectedSendsCloseWithoutStatusAndEnds) {
  LiveRun run(std::nullopt, server.live_url(), "t0k", listener, clock);
  ASSERT_TRUE(server.live_log().wait_for_subscribed(1, kWait));
  run.stop_and_join();
  ASSERT_TRUE(server.live_log().wait_for_closes(1, kWait));
  // An empty optional stands for a Close frame that carried no status code.
  EXPECT_EQ(server.live_log().closes().front(), std::nullopt);
  const auto events = listener->events();
  // The engine reports Disconnected for its owner's stop as well, exactly once.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[0].is<WsEvent::Connected>());
  EXPECT_TRUE(events[1].is<WsEvent::Disconnected>());
  EXPECT_TRUE(clock.slices().empty());  // no pause after a stop
  EXPECT_TRUE(server.live_log().wait_for_connected(0, kWait));
}

TEST_F(LiveEngine, StopSeenRightAfterConnectedClosesBeforeReading) {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  // Runs while Connected is being delivered, so the flag is already set when the engine moves on
  // to its first read. Installed before the run starts, as the engine calls it from its own
  // thread.
  listener->hook = [stop](const WsEvent& event) {
    if (event.is<WsEvent::Connected>()) stop->store(true);
  };
  LiveRun run(std::nullopt, server.live_url(), "t0k", listener, clock, stop);
  run.join();
  ASSERT_TRUE(server.live_log().wait_for_closes(1, kWait));
  EXPECT_EQ(server.live_log().closes().front(), std::nullopt);
  EXPECT_TRUE(server.live_log().frames().empty());  // the greeting was never read
  const auto events = listener->events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[1].is<WsEvent::Disconnected>());
  EXPECT_EQ(run.seq(), 0);
}

TEST_F(LiveEngine, ServerCloseReconnectsAfterThreeSeconds) {
  LiveRun run(std::nullopt, server.live_url(), "t0k", listener, clock);
  ASSERT_TRUE(server.live_log().wait_for_subscribed(1, kWait));
  server.close_live_connections(1001);
  ASSERT_TRUE(listener->wait_for<WsEvent::Connected>(2));
  run.stop_and_join();
  ASSERT_GE(clock.pauses().size(), 1u);
  EXPECT_EQ(clock.pauses().front(), 3000ms);
  // Pauses are slept in short slices so that a stop is noticed during a pause, not after it.
  for (const auto slice : clock.slices()) EXPECT_LE(slice, 200ms);
  const auto events = listener->events();
  ASSERT_GE(events.size(), 3u);
  EXPECT_TRUE(events[1].is<WsEvent::Disconnected>());
  EXPECT_TRUE(events[2].is<WsEvent::Connected>());
}

TEST_F(LiveEngine, UnreachableServerBacksOffToSixtySeconds) {
  const std::string url = server.live_url();
  server.stop();
  LiveRun run(std::nullopt, url, "t0k", listener, clock);
  // Eight failed attempts enclose seven finished pauses. An eighth may have begun and been cut
  // short by the stop, so only the first seven are compared.
  ASSERT_TRUE(listener->wait_for<WsEvent::Disconnected>(8));
  run.stop_and_join();
  const auto pauses = clock.pauses();
  ASSERT_GE(pauses.size(), 7u);
  const std::vector<std::chrono::milliseconds> expected{3s, 6s, 12s, 24s, 48s, 60s, 60s};
  EXPECT_EQ(std::vector(pauses.begin(), pauses.begin() + 7), expected);
  EXPECT_EQ(listener->count<WsEvent::Connected>(), 0u);
}

TEST_F(LiveEngine, FailuresAfterAConnectionStartAtSixSeconds) {
  LiveRun run(std::nullopt, server.live_url(), "t0k", listener, clock);
  ASSERT_TRUE(server.live_log().wait_for_subscribed(1, kWait));
  server.stop();
  // One Disconnected for the broken connection and three for failed attempts, with three complete
  // pauses between them.
  ASSERT_TRUE(listener->wait_for<WsEvent::Disconnected>(4));
  run.stop_and_join();
  const auto pauses = clock.pauses();
  ASSERT_GE(pauses.size(), 3u);
  EXPECT_EQ(pauses[0], 3s);
  EXPECT_EQ(pauses[1], 6s);
  EXPECT_EQ(pauses[2], 12s);
}

TEST_F(LiveEngine, RefusedHandshakeCountsAsAFailedAttempt) {
  server.script_live_handshake({.status = 503, .times = 1});
  // After the scripted 503 the unknown token is refused with 401.
  LiveRun run(std::nullopt, server.live_url(), "unknown", listener, clock);
  // One attempt refused with 503 and three with 401; the pauses grow the same way whatever the
  // status.
  ASSERT_TRUE(listener->wait_for<WsEvent::Disconnected>(4));
  run.stop_and_join();
  EXPECT_EQ(listener->count<WsEvent::Connected>(), 0u);
  const auto pauses = clock.pauses();
  ASSERT_GE(pauses.size(), 3u);
  EXPECT_EQ(pauses[0], 3s);
  EXPECT_EQ(pauses[1], 6s);
  EXPECT_EQ(pauses[2], 12s);
}

TEST_F(LiveEngine, StopDuringAPauseEndsWithinOneSlice) {
  const std::string url = server.live_url();
  server.stop();
  auto stop = std::make_shared<std::atomic<bool>>(false);
  std::optional<std::chrono::milliseconds> stopped_at;  // engine thread only until joined
  // Stop 30 s into the sixth pause, a 60 s one.
  clock.on_slice = [&](std::chrono::milliseconds in_pause) {
    // The sixth attempt is followed by the first pause of 60 s (3, 6, 12, 24, 48, 60). Only the
    // first slice at or past 30 s is recorded, so a later one cannot hide a late stop.
    if (clock.attempts() == 6 && in_pause >= 30s && !stopped_at) {
      stopped_at = in_pause;
      stop->store(true);
    }
  };
  LiveRun run(std::nullopt, url, "t0k", listener, clock, stop);
  run.join();
  ASSERT_TRUE(stopped_at.has_value());
  const auto pauses = clock.pauses();
  ASSERT_EQ(pauses.size(), 6u);
  EXPECT_EQ(pauses[4], 48s);
  // The clock records the time really spent in the pause, so it may exceed the moment of the stop
  // by one slice at most.
  EXPECT_LE(pauses[5] - *stopped_at, 200ms);
  EXPECT_EQ(clock.attempts(), 6u);
  EXPECT_EQ(listener->events().size(), 6u);  // one Disconnected per attempt, nothing after
  EXPECT_EQ(listener->count<WsEvent::Disconnected>(), 6u);
}

TEST_F(LiveEngine, FailingListenerEndsTheThreadQuietly) {
  listener->hook = [](const WsEvent& event) {
    if (event.is<WsEvent::Typing>()) throw std::runtime_error("listener broke");
  };
  LiveRun run(std::nullopt, server.live_url(), "t0k", listener, clock);
  ASSERT_TRUE(server.live_log().wait_for_subscribed(1, kWait));
  // Two events, but the listener throws on the first, so the second is never delivered.
  server.send_raw_live_frame(batch("", 2));
  // Returns only because the exception ended the run; one escaping the thread would have
  // terminated the process.
  run.join();  // ends without a stop
  const auto events = listener->events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[0].is<WsEvent::Connected>());
  EXPECT_TRUE(events[1].is<WsEvent::Typing>());  // no Disconnected
  // Although no Disconnected is reported, the connection itself is still released.
  EXPECT_TRUE(server.live_log().wait_for_connected(0, kWait));
}

// A real allocation failure cannot be provoked on cue, so a connection of the
// test's own throws it where a huge frame would: while reading.
TEST(LiveEngineFailure, AllocationFailureEndsTheAttemptNotTheThread) {
  class ThrowingConnection final : public tavrin_core::net::ws::WsConnection {
   public:
    bool set_read_timeout(std::chrono::milliseconds) override { return true; }
    tavrin_core::net::ws::ReadResult read() override { throw std::bad_alloc(); }
    bool send_text(std::string_view) override { return true; }
    void close_without_status() override {}
  };
  auto listener = std::make_shared<RecordingListener>();
  auto stop = std::make_shared<std::atomic<bool>>(false);
  CountingClock clock;
  // A plain int is enough, because run_resuming is called directly on the test's thread.
  int attempts = 0;
  tavrin_core::net::ws::Environment environment{
      [&](const std::string&,
          const std::atomic<bool>&) -> std::unique_ptr<tavrin_core::net::ws::WsConnection> {
        if (++attempts == 1) return std::make_unique<ThrowingConnection>();
        // The second attempt ends the loop, which would otherwise keep retrying. Its null
        // connection still counts as a failed attempt and accounts for the last Disconnected.
        stop->store(true);
        return nullptr;
      },
      &clock};
  tavrin_core::net::ws::run_resuming(WebSocketService::from_start(std::nullopt, "ws://h/ws", "t"),
                                     listener, stop, nullptr, environment);
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(listener->events(),
            (std::vector<WsEvent>{WsEvent{WsEvent::Connected{}}, WsEvent{WsEvent::Disconnected{}},
                                  WsEvent{WsEvent::Disconnected{}}}));
  // One pause after the allocation failure and none after the stop.
  EXPECT_EQ(clock.pauses(), std::vector<std::chrono::milliseconds>{3s});
}

TEST_F(LiveEngine, UnusableUrlIsAFailedAttempt) {
  // In turn: no scheme separator, a scheme that is not WebSocket, no host, and an IPv6 bracket
  // left open.
  for (const std::string url : {"http//nothing", "ftp://127.0.0.1/ws", "ws://", "ws://[::1/ws"}) {
    auto local = std::make_shared<RecordingListener>();
    CountingClock local_clock;
    LiveRun run(std::nullopt, url, "t0k", local, local_clock);
    // Waiting for a second failure shows that the engine keeps retrying a bad URL instead of
    // ending its thread.
    ASSERT_TRUE(local->wait_for<WsEvent::Disconnected>(2)) << url;
    run.stop_and_join();
    EXPECT_EQ(local->count<WsEvent::Connected>(), 0u) << url;
  }
}

}  // namespace
}  // namespace ws_service_test
