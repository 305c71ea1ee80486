// One user's session against the stand-in server: list the conversations,
// open one, page back, send, reply in a thread, react, pin, edit, delete and
// mark read, and watch the server's state follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "api/conversations.hpp"
#include "api/messages.hpp"
#include "message_test_support.hpp"
#include "net/api_client.hpp"
#include "server/message_store.hpp"

namespace messaging_scenario_test {
namespace {

using namespace tavrin_core::net::api_client;
namespace api = tavrin_core::api;
using tavrin_test::MessageData;
using tavrin_test::StateData;
using tavrin_test::StoredMessage;
using tavrin_test::support::MessagingWorld;

template <class T>
std::string outcome(const ApiResult<T>& result) {
  return result ? "success" : describe(result.error());
}

class MessagingScenario : public testing::Test {
 protected:
  void SetUp() override {
    world_.seed();
    // An older history of 30 messages from Ben, so the chat has pages to go back through.
    world_.server.state().with([&](StateData& data) {
      auto& store = data.area<MessageData>();
      for (int i = 0; i < 30; ++i) {
        store.add({.conversation_id = world_.group,
                   .user_id = world_.ben.id,
                   .body = "Altes Foto " + std::to_string(i),
                   .created_at = "2024-05-01 10:00:00"});
      }
    });
  }

  ApiClient anna() const {
    return ApiClient::with_token(world_.server.base_url(),
                                 std::string(tavrin_test::support::kAnnaToken));
  }

  // The server's copy of a message.
  StoredMessage stored(std::int64_t id) {
    return world_.server.state().with([&](StateData& data) {
      const StoredMessage* found = data.area<MessageData>().find(id);
      return found ? *found : StoredMessage{};
    });
  }

  std::vector<std::string> events_since(std::int64_t seq) {
    std::vector<std::string> types;
    for (const auto& event : world_.server.live_events().since(seq)) types.push_back(event.type);
    return types;
  }

  MessagingWorld world_;
};

TEST_F(MessagingScenario, AnnaWorksThroughHerGroupChat) {
  const ApiClient client = anna();

  // The list shows both of her chats.
  auto list = client.get<tavrin_core::api::responses::ConversationsResponse>("conversations", {});
  ASSERT_TRUE(list) << outcome(list);
  const auto& conversations = list->conversations;
  ASSERT_TRUE(std::any_of(conversations.begin(), conversations.end(),
                          [&](const auto& c) { return c.id == world_.group; }));
  ASSERT_TRUE(std::any_of(conversations.begin(), conversations.end(),
                          [&](const auto& c) { return c.id == world_.direct_anna_ben; }));

  // Opening the group shows the newest page; going back with before_id reaches the start.
  auto newest = api::messages(client, world_.group, 20, std::nullopt);
  ASSERT_TRUE(newest) << outcome(newest);
  ASSERT_EQ(newest->messages.size(), 20u);
  EXPECT_EQ(newest->messages.back().body, "Altes Foto 29");
  EXPECT_EQ(newest->has_more, true);
  auto older = api::messages(client, world_.group, 20, newest->messages.front().id);
  ASSERT_TRUE(older) << outcome(older);
  ASSERT_EQ(older->messages.size(), 10u);
  EXPECT_EQ(older->messages.front().body, "Altes Foto 0");
  EXPECT_EQ(older->has_more, false);

  const auto seq_before = world_.server.live_events().current_seq();

  // She asks a question and Ben answers in a thread.
  auto question =
      api::send_message(client, world_.group, "Wer kommt am Samstag mit?", std::nullopt, {});
  ASSERT_TRUE(question) << outcome(question);
  auto ben =
      ApiClient::with_token(world_.server.base_url(), std::string(tavrin_test::support::kBenToken));
  auto reply = api::thread_reply(ben, question->id, "Ich bin dabei!", false);
  ASSERT_TRUE(reply) << outcome(reply);
  auto thread = api::thread_replies(client, question->id, 20, std::nullopt);
  ASSERT_TRUE(thread) << outcome(thread);
  ASSERT_EQ(thread->replies.size(), 1u);
  EXPECT_EQ(thread->replies.front().body, "Ich bin dabei!");
  EXPECT_EQ(thread->root_message.thread_reply_count, 1);

  // The thread reply stays out of the channel's timeline.
  auto timeline = api::messages(client, world_.group, 5, std::nullopt);
  ASSERT_TRUE(timeline) << outcome(timeline);
  EXPECT_EQ(timeline->messages.back().id, question->id);

  // She reacts to the reply, pins her question and corrects it.
  ASSERT_TRUE(api::send_reaction(client, reply->id, "👍", "add"));
  ASSERT_TRUE(api::pin_message(client, question->id, "pin"));
  ASSERT_TRUE(api::edit_message(client, question->id, "Wer kommt am Samstag mit? (8:15 Uhr)"));
  const StoredMessage edited = stored(question->id);
  EXPECT_EQ(edited.body, "Wer kommt am Samstag mit? (8:15 Uhr)");
  EXPECT_TRUE(edited.edited_at.has_value());
  EXPECT_EQ(edited.pinned_by, world_.anna.id);
  ASSERT_EQ(stored(reply->id).reactions.size(), 1u);
  EXPECT_EQ(stored(reply->id).reactions.front().users, std::vector<std::int64_t>{world_.anna.id});

  auto pinned = client.get<tavrin_core::api::responses::MessagesResponse>(
      "pinned_messages", {{"conversation_id", std::to_string(world_.group)}});
  ASSERT_TRUE(pinned) << outcome(pinned);
  ASSERT_EQ(pinned->messages.size(), 1u);
  EXPECT_EQ(pinned->messages.front().id, question->id);
  EXPECT_TRUE(pinned->messages.front().edited_at.has_value());

  // A message sent by mistake is deleted again.
  auto mistake = api::send_message(client, world_.group, "falscher Chat", std::nullopt, {});
  ASSERT_TRUE(mistake) << outcome(mistake);
  ASSERT_TRUE(api::delete_message(client, mistake->id));
  EXPECT_TRUE(stored(mistake->id).deleted);
  auto after_delete = api::messages(client, world_.group, 1, std::nullopt);
  ASSERT_TRUE(after_delete) << outcome(after_delete);
  EXPECT_EQ(after_delete->messages.back().is_deleted, true);
  EXPECT_EQ(after_delete->messages.back().body, "");

  // Finally she marks the chat read; Ben sees it in the read states.
  ASSERT_TRUE(api::mark_read(client, world_.group));
  auto statuses = api::read_status(ben, world_.group);
  ASSERT_TRUE(statuses) << outcome(statuses);
  const auto anna_status = std::find_if(statuses->begin(), statuses->end(), [&](const auto& entry) {
    return entry.user_id == world_.anna.id;
  });
  ASSERT_NE(anna_status, statuses->end());
  EXPECT_TRUE(anna_status->last_read_at.has_value());

  // Every change went out live, in order.
  const std::vector<std::string> expected{"messenger-message",        "messenger-thread-reply",
                                          "messenger-reaction",       "messenger-message-pin",
                                          "messenger-message-edit",   "messenger-message",
                                          "messenger-message-delete", "messenger-read"};
  EXPECT_EQ(events_since(seq_before), expected);
}

}  // namespace
}  // namespace messaging_scenario_test
