// The live connection through the boundary: the stand-in server's events
// reach the application's listener as its records, in order, on the
// connection's thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "facade/recording_listener.hpp"
#include "server/stand_in_server.hpp"
#include "xbind/app_proxies.hpp"

namespace live_facade_test {
namespace {

using namespace std::chrono_literals;
using tavrin_app::binding::FfiWebSocket;
using tavrin_app::binding::FfiWsListener;
using tavrin_app::binding::FfiWsMessage;
using Json = nlohmann::json;
using tavrin_test::kWait;
using tavrin_test::RecordingListener;

class LiveFacadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.state().add_user({.username = "anna", .display_name = "Anna", .token = "t0k"});
  }

  // The connection is up and subscribed, so emitted events reach it.
  void wait_until_subscribed(std::size_t count = 1) {
    // A failed assertion leaves just this helper, not the calling test, which then runs on with
    // the failure recorded.
    ASSERT_TRUE(server_.live_log().wait_for_subscribed(count, kWait));
  }

  tavrin_test::StandInServer server_;
};

TEST_F(LiveFacadeTest, EveryEventKindReachesTheListenerInOrder) {
  auto listener = std::make_shared<RecordingListener>();
  FfiWebSocket socket(server_.live_url(), "t0k");
  socket.start(listener);
  ASSERT_TRUE(listener->wait_for_line("connected"));
  wait_until_subscribed();

  // The two messages cover a payload without and with an attachment. In the conversation update,
  // the changes list and the single change value end up in one list: "name", an empty string and
  // "avatar" are recorded as "[name] [] [avatar]".
  const std::vector<std::pair<const char*, Json>> events = {
      {"messenger-message",
       {{"conversation_id", 4},
        {"message_id", 10},
        {"user_id", 2},
        {"user_name", "Ben"},
        {"body", "Hallo"},
        {"type", "text"},
        {"created_at", "2024-05-01 10:00:00"}}},
      {"messenger-message",
       {{"conversation_id", 4},
        {"message_id", 11},
        {"user_id", 2},
        {"user_name", "Ben"},
        {"body", ""},
        {"type", "file"},
        {"created_at", "t"},
        {"attachment",
         {{"filename", "f"},
          {"original_name", "Plan.pdf"},
          {"mime_type", "application/pdf"},
          {"thumb_filename", "t"},
          {"size", 3}}}}},
      {"messenger-typing", {{"conversation_id", 4}, {"user_id", 2}, {"user_name", "Ben"}}},
      {"messenger-read", {{"conversation_id", 4}, {"user_id", 2}, {"last_read_at", "x"}}},
      {"messenger-reaction",
       {{"conversation_id", 4},
        {"message_id", 10},
        {"user_id", 2},
        {"emoji", "👍"},
        {"action", "add"}}},
      {"messenger-message-edit", {{"conversation_id", 4}, {"message_id", 10}}},
      {"messenger-message-delete", {{"conversation_id", 4}, {"message_id", 10}}},
      {"messenger-activity", {{"activity_type", "mention"}}},
      {"messenger-e2e-message",
       {{"recipient_account_id", 7}, {"sender_account_id", 8}, {"message_id", 9}}},
      {"messenger-message-pin", {{"conversation_id", 4}, {"message_id", 10}, {"action", "pin"}}},
      {"messenger-thread-reply", {{"conversation_id", 4}, {"thread_id", 10}, {"message_id", 12}}},
      {"messenger-user-offline", {{"user_id", 2}}},
      {"messenger-channel-created", {{"group_id", 5}}},
      {"messenger-delivered", {{"conversation_id", 4}, {"user_id", 2}, {"delivered_at", "d"}}},
      {"messenger-conversation-update",
       {{"conversation_id", 4},
        {"user_id", 2},
        {"user_name", "Ben"},
        {"changes", {"name", ""}},
        {"change", "avatar"}}},
      {"messenger-conversation-delete",
       {{"conversation_id", 4}, {"deleted_by", 2}, {"reason", "weg"}}},
      {"messenger-access-revoked", {{"user_ids", {1, 3}}, {"reason", "entfernt"}}},
      {"messenger-user-profile-update", {{"user_id", 2}, {"user_name", "Benno"}}},
      {"messenger-participant-left", {{"conversation_id", 4}, {"user_id", 3}, {"user_name", "C"}}},
      {"messenger-role-changed",
       {{"conversation_id", 4}, {"user_id", 3}, {"role", "viewer"}, {"changed_by", 1}}},
      {"messenger-admin-transfer",
       {{"conversation_id", 4}, {"from_user_id", 1}, {"to_user_id", 2}, {"user_name", "Ben"}}},
  };
  // The events go out back to back with no wait in between, so the comparison below also checks
  // that their order survives.
  for (const auto& [type, payload] : events) server_.emit_event(type, payload);

  // The 21 events give 20 lines after "connected": messenger-activity leaves none, so "deleted" is
  // followed directly by "e2e". The edit payload has no text, which the listener records as
  // "(ohne)".
  const std::vector<std::string> expected = {
      "connected",
      "message 10 Ben Hallo text",
      "message 11 Ben  file Plan.pdf",
      "typing 4 2 Ben",
      "read 4 2",
      "reaction 4 10 2 👍 add",
      "edited 4 10 (ohne)",
      "deleted 4 10",
      "e2e 7 8 9",
      "pinned 4 10 pin",
      "thread 4 10 12",
      "presence 2 off",
      "channels 5",
      "delivered 4 2 d",
      "updated 4 2 Ben [name] [] [avatar]",
      "conversation-deleted 4 2 weg",
      "revoked 1 3 entfernt",
      "profile 2 Benno",
      "left 4 3 C",
      "role 4 3 viewer 1",
      "admin 4 1 2 Ben",
  };
  // This waits for the number of lines alone; the comparison after it checks their text and order.
  // As the wait allows for no extra line, an event added to the list above needs its line in the
  // expected list too.
  ASSERT_TRUE(listener->wait_for_lines(expected.size()));
  EXPECT_EQ(listener->lines(), expected);
  // Callbacks do not run on the thread that called start, so a listener has to guard whatever it
  // shares with that thread.
  EXPECT_NE(listener->callback_thread(), std::this_thread::get_id());
  socket.stop();
}

TEST_F(LiveFacadeTest, ResumesAfterTheLastSequenceWithNothingLostOrDoubled) {
  auto first = std::make_shared<RecordingListener>();
  std::int64_t seen = 0;
  {
    // The first socket lives in its own block and is gone before the second one exists. Resuming
    // can thus rest on nothing but the number in seen.
    FfiWebSocket socket(server_.live_url(), "t0k");
    socket.start(first);
    ASSERT_TRUE(first->wait_for_line("connected"));
    wait_until_subscribed();
    server_.emit_event("messenger-typing", {{"conversation_id", 1}, {"user_id", 2}});
    ASSERT_TRUE(first->wait_for_lines(2));
    socket.stop();
    // Read after stop, when the connection's thread can no longer move the sequence on.
    seen = socket.lastSeq();
    EXPECT_GT(seen, 0);
  }
  // Missed while nobody listened.
  server_.emit_event("messenger-typing", {{"conversation_id", 2}, {"user_id", 2}});
  server_.emit_event("messenger-typing", {{"conversation_id", 3}, {"user_id", 2}});

  auto second = std::make_shared<RecordingListener>();
  auto resumed = FfiWebSocket::newFortsetzend(server_.live_url(), "t0k", seen);
  // The given sequence can be read back before any connection has been started.
  EXPECT_EQ(resumed.lastSeq(), seen);
  resumed.start(second);
  ASSERT_TRUE(second->wait_for_lines(3));
  // The event for conversation 1 was already counted in seen and is not repeated; the two missed
  // ones follow in the order they were emitted.
  EXPECT_EQ(second->lines(), (std::vector<std::string>{"connected", "typing 2 2 ", "typing 3 2 "}));
  resumed.stop();
  // A negative sequence is raised to zero: -5 reads back as 0.
  EXPECT_EQ(FfiWebSocket::newFortsetzend(server_.live_url(), "t0k", -5).lastSeq(), 0);
}

TEST_F(LiveFacadeTest, StopReturnsWhileTheServerIsUnreachableAndTwiceDoesNothing) {
  // The test expects nothing to answer at this loopback port, so the socket has no connection when
  // stop is called. The short sleep lets the attempt get under way first.
  FfiWebSocket socket("ws://127.0.0.1:9/live", "t0k");
  socket.start(std::make_shared<RecordingListener>());
  std::this_thread::sleep_for(50ms);
  socket.stop();
  // Neither this second stop nor the one on a socket that was never started has a result to check.
  // The test passes if the calls return.
  socket.stop();
  FfiWebSocket never_started(server_.live_url(), "t0k");
  never_started.stop();
}

TEST_F(LiveFacadeTest, AFailingListenerEndsItsConnectionOnly) {
  auto failing = std::make_shared<RecordingListener>();
  failing->on_next_message = [] { throw std::runtime_error("kaputt"); };
  auto healthy = std::make_shared<RecordingListener>();
  FfiWebSocket first(server_.live_url(), "t0k");
  FfiWebSocket second(server_.live_url(), "t0k");
  // Capturing begins before the sockets start, since the failure text is written while they run.
  // It is read after both stops, when their threads can add nothing more.
  testing::internal::CaptureStderr();
  first.start(failing);
  second.start(healthy);
  ASSERT_TRUE(failing->wait_for_line("connected"));
  ASSERT_TRUE(healthy->wait_for_line("connected"));
  // Both connections must be subscribed before the first event, or one of them could miss it and
  // the line counts below would not hold.
  wait_until_subscribed(2);
  server_.emit_event("messenger-message", {{"message_id", 1}, {"body", "a"}});
  server_.emit_event("messenger-message", {{"message_id", 2}, {"body", "b"}});
  ASSERT_TRUE(healthy->wait_for_lines(3));
  // The failing listener gets "connected" and message 1, whose line it records before it throws.
  // The healthy one gets message 2 as well, which makes three.
  ASSERT_TRUE(failing->wait_for_lines(2));
  // Gives a wrongly delivered line time to arrive before the count is checked again.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(failing->lines().size(), 2u) << "nothing after the failure, not even a disconnect";
  first.start(std::make_shared<RecordingListener>());  // ignored until stop
  first.stop();
  second.stop();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Callback interface failure: kaputt"),
            std::string::npos);
}

// Starts and stops from several threads at once, then releases: one current
// connection at most, and no thread left behind.
TEST_F(LiveFacadeTest, StartStopAndReleaseRaceWithoutHarm) {
  for (int round = 0; round < 3; ++round) {
    auto socket = std::make_unique<FfiWebSocket>(server_.live_url(), "t0k");
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
      // The thread number is captured by value because the loop goes on changing it while the
      // threads run. The socket is captured by reference, so all four threads work on the same
      // object.
      threads.emplace_back([&, i] {
        for (int step = 0; step < 5; ++step) {
          // The parity makes neighbouring threads do opposite things: at step 0, threads 0 and 2
          // start while 1 and 3 stop, and at step 1 they swap. Over five steps that makes ten
          // starts and ten stops in a round.
          if ((i + step) % 2 == 0) {
            socket->start(std::make_shared<RecordingListener>());
          } else {
            socket->stop();
          }
        }
      });
    }
    // The threads must have ended before the last stop and the release. A start that came later
    // would leave a connection open, or would use a socket that is already gone.
    for (auto& thread : threads) thread.join();
    // The last call to get through may have been a start, so one more stop is needed for a known
    // end state.
    socket->stop();
    socket.reset();
  }
  // Every connection was stopped: none is left on the server.
  EXPECT_TRUE(server_.live_log().wait_for_connected(0, kWait));
}

}  // namespace
}  // namespace live_facade_test
