// Listeners across the boundary: the binding's handle map from start until
// the core frees the handle, stop from inside a callback, starting the same
// connection again, and the listener table's entries when a handle is
// unknown, an argument does not decode or a listener throws.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "binding/handle_map.hpp"
#include "facade/recording_listener.hpp"
#include "server/stand_in_server.hpp"
#include "xbind/app_converters.hpp"
#include "xbind/app_proxies.hpp"
#include "xbind/tavrin_core_entries.h"

namespace tavrin_app::binding {
// The binding's listener map and table (generated, outside its public header).
XbindHandleMap<FfiWsListener>& listenerHandles();
const XbindVtableFfiWsListener& listenerTable();
}  // namespace tavrin_app::binding

namespace listener_lifecycle_test {
namespace {

namespace binding = tavrin_app::binding;
using binding::FfiWebSocket;
using binding::listenerHandles;
using tavrin_test::kWait;
using tavrin_test::RecordingListener;

// Gives each test its own server with one user, whose token the sockets present.
class ListenerLifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.state().add_user({.username = "anna", .display_name = "Anna", .token = "t0k"});
    // The map does not belong to the fixture, so later sizes are compared with this starting value
    // and not with zero.
    held_before_ = listenerHandles().size();
  }

  // The payload carries no user name, which is why the recorded line ends in a space: conversation
  // 1 gives "typing 1 2 " with an empty last field.
  void emit_typing(int conversation) {
    server_.emit_event("messenger-typing", {{"conversation_id", conversation}, {"user_id", 2}});
  }

  tavrin_test::StandInServer server_;
  std::size_t held_before_ = 0;
};

TEST_F(ListenerLifecycleTest, TheMapKeepsADroppedListenerUntilStopFreesIt) {
  FfiWebSocket socket(server_.live_url(), "t0k");
  auto listener = std::make_shared<RecordingListener>();
  // A weak pointer watches the listener without keeping it alive. Once the test drops its own
  // pointer, whatever still holds the object is on the binding's side.
  const std::weak_ptr<RecordingListener> watched = listener;
  socket.start(listener);
  listener.reset();
  EXPECT_EQ(listenerHandles().size(), held_before_ + 1);
  ASSERT_FALSE(watched.expired());
  ASSERT_TRUE(watched.lock()->wait_for_line("connected"));
  // Being connected is not enough to receive events, so the test also waits for the subscription
  // before it emits one.
  ASSERT_TRUE(server_.live_log().wait_for_subscribed(1, kWait));
  emit_typing(1);
  ASSERT_TRUE(watched.lock()->wait_for_line("typing 1 2 "));
  socket.stop();
  EXPECT_EQ(listenerHandles().size(), held_before_);
  // The pointers from lock() above ended with their statements, so nothing in the test could still
  // hold the listener here.
  EXPECT_TRUE(watched.expired());
}

TEST_F(ListenerLifecycleTest, ASecondStartFreesItsListenerAtOnce) {
  FfiWebSocket socket(server_.live_url(), "t0k");
  auto first = std::make_shared<RecordingListener>();
  auto second = std::make_shared<RecordingListener>();
  socket.start(first);
  socket.start(second);
  // A count of one means that just the local variable is left. It is checked before any stop,
  // which shows that the second start itself gave the listener back.
  EXPECT_EQ(second.use_count(), 1) << "the binding no longer holds the unused listener";
  EXPECT_EQ(listenerHandles().size(), held_before_ + 1);
  ASSERT_TRUE(first->wait_for_line("connected"));
  ASSERT_TRUE(server_.live_log().wait_for_subscribed(1, kWait));
  emit_typing(1);
  ASSERT_TRUE(first->wait_for_line("typing 1 2 "));
  socket.stop();
  // Not even "connected" was delivered to the listener of the ignored start.
  EXPECT_TRUE(second->lines().empty());
  EXPECT_EQ(listenerHandles().size(), held_before_);
}

TEST_F(ListenerLifecycleTest, StopFromInsideACallbackReturns) {
  FfiWebSocket socket(server_.live_url(), "t0k");
  auto listener = std::make_shared<RecordingListener>();
  std::atomic<bool> returned{false};
  // The hook runs on the connection's own thread, which cannot join itself. The flag is atomic
  // because that thread sets it and the test reads it.
  listener->on_next_message = [&] {
    socket.stop();
    returned = true;
  };
  socket.start(listener);
  ASSERT_TRUE(server_.live_log().wait_for_subscribed(1, kWait));
  server_.emit_event("messenger-message", {{"message_id", 1}, {"body", "a"}});
  // The line is recorded before the hook runs, so this wait can end while the inner stop is still
  // under way. The flag is therefore read after the outer stop has joined the thread.
  ASSERT_TRUE(listener->wait_for_lines(2));
  socket.stop();  // joins the thread that stopped itself
  EXPECT_TRUE(returned);
  EXPECT_EQ(listenerHandles().size(), held_before_);
  // Stopped for good: nothing more reaches the listener.
  const auto seen = listener->lines().size();
  emit_typing(2);
  // The absence of a line cannot be waited for, so the pause gives a stray event time to show up.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(listener->lines().size(), seen);
}

TEST_F(ListenerLifecycleTest, StartingTheSameObjectAgainResumesAfterItsLastSequence) {
  FfiWebSocket socket(server_.live_url(), "t0k");
  auto first = std::make_shared<RecordingListener>();
  socket.start(first);
  ASSERT_TRUE(server_.live_log().wait_for_subscribed(1, kWait));
  emit_typing(1);
  ASSERT_TRUE(first->wait_for_line("typing 1 2 "));
  socket.stop();
  const auto seen = socket.lastSeq();
  EXPECT_GT(seen, 0);
  emit_typing(2);  // missed while stopped
  emit_typing(3);

  auto second = std::make_shared<RecordingListener>();
  socket.start(second);
  // Three lines are "connected" and the two missed events. The event for conversation 1 must not
  // come again, since the socket resumes behind the sequence it kept from its first run.
  ASSERT_TRUE(second->wait_for_lines(3));
  EXPECT_EQ(second->lines(), (std::vector<std::string>{"connected", "typing 2 2 ", "typing 3 2 "}));
  // The sequence is recorded once the event is delivered: read after the
  // connection's thread has ended, not while it may still be recording it.
  socket.stop();
  EXPECT_GT(socket.lastSeq(), seen);
  EXPECT_EQ(listenerHandles().size(), held_before_);
}

// ---- the listener table, called as the core calls it

std::string taken_text(KoreBuffer buffer) {
  // The text is copied out before the buffer is given back, because its data pointer must not be
  // used afterwards.
  std::string text(reinterpret_cast<const char*>(buffer.data), buffer.len);
  binding::KoreBufferDeallocate(buffer);
  return text;
}

enum class Argument { valid, truncated, trailingByte };

// Encodes a complete message with the real converter and then damages the bytes, so a decoding
// failure comes from the damage alone. The caller hands the buffer to the table entry and does not
// free it.
KoreBuffer message_buffer(Argument form) {
  const binding::FfiWsMessage message{.conversationId = 1,
                                      .messageId = 2,
                                      .userId = 3,
                                      .userName = "Ben",
                                      .body = "hallo",
                                      .kind = "text",
                                      .createdAt = "2026-01-01 10:00:00",
                                      .attachment = std::nullopt};
  binding::ByteWriter bytes;
  binding::FfiConverterTypeFfiWsMessage::write(message, bytes);
  if (form == Argument::truncated) bytes.resize(bytes.size() - 3);
  if (form == Argument::trailingByte) bytes.push_back(0);
  return binding::KoreBufferFrom(bytes);
}

// One row of the table test: the state of the handle, the form of the argument and what the
// listener does, followed by the expected code and text. The action is a plain function pointer,
// so its lambdas cannot capture anything.
struct SlotCase {
  const char* name;
  bool known_handle;
  Argument argument;
  void (*listener_does)();
  std::int8_t code;
  const char* text;
};

TEST(ListenerTable, AFailedEntryReportsCodeTwoWithItsText) {
  // The failing rows share code 2 and differ in their text. A standard exception passes on its
  // what() text, while any other thrown value, such as 42, gives a fixed one.
  const SlotCase cases[] = {
      {"delivered", true, Argument::valid, [] {}, 0, ""},
      {"unknown handle", false, Argument::valid, [] {}, 2, "unexpectedStaleHandle"},
      {"message cut short", true, Argument::truncated, [] {}, 2, "bufferOverflow"},
      {"message with a byte left over", true, Argument::trailingByte, [] {}, 2, "incompleteData"},
      {"listener throws a standard exception", true, Argument::valid,
       [] { throw std::runtime_error("kaputt"); }, 2, "kaputt"},
      {"listener throws something else", true, Argument::valid, [] { throw 42; }, 2,
       "Unknown panic!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto listener = std::make_shared<RecordingListener>();
    listener->on_next_message = c.listener_does;
    const auto handle = listenerHandles().insert(listener);
    // The handle was really issued and is then withdrawn, so the entry gets a plausible number
    // that the map no longer knows.
    if (!c.known_handle) listenerHandles().remove(handle);
    KoreCallStatus status{0, KoreBuffer{0, 0, nullptr}};
    std::uint8_t return_area = 0;
    binding::listenerTable().on_message(handle, message_buffer(c.argument), &return_area, &status);
    EXPECT_EQ(status.code, c.code);
    EXPECT_EQ(taken_text(status.error_buf), c.text);
    const bool reached = !listener->lines().empty();
    // A listener that throws still counts as reached, because it records its line first. With an
    // unknown handle or a damaged message it must not be called at all.
    EXPECT_EQ(reached, c.known_handle && c.argument == Argument::valid);
    if (c.known_handle) listenerHandles().remove(handle);
  }
}

// The output is captured separately for the two calls, which ties the printed line to the second
// one. That call finds no entry and returns normally instead of throwing.
TEST(ListenerTable, FreeingAHandleTwiceRemovesItOnceAndThenWritesALine) {
  const auto handle = listenerHandles().insert(std::make_shared<RecordingListener>());
  testing::internal::CaptureStdout();
  binding::listenerTable().free_handle(handle);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  testing::internal::CaptureStdout();
  binding::listenerTable().free_handle(handle);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Xbind callback interface FfiWsListener: handle missing in xbindFree\n");
}

}  // namespace
}  // namespace listener_lifecycle_test
