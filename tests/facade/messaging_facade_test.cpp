// The messaging road as the application walks it: the generated proxy, the
// exported entries of libtavrin_core.so, the facade and the stand-in server.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/message_test_support.hpp"
#include "server/activity_store.hpp"
#include "xbind/app_proxies.hpp"

namespace messaging_facade_test {
namespace {

using tavrin_app::binding::FfiApiError;
using tavrin_app::binding::FfiClient;
using tavrin_app::binding::FfiMessage;
using tavrin_test::support::kAnnaToken;
using tavrin_test::support::kBenToken;
using tavrin_test::support::kClaraToken;
using tavrin_test::support::MessagingWorld;

// Calls the server operations through FfiClient as several users of one seeded world. A client
// acts for the user its token names, and the clients share the server, so most results are checked
// by reading back as another user what the first one did. Returned pages and lists are snapshots,
// which is why the tests ask again after a change. Failures arrive as FfiApiError, whose variant
// position names the case. The upload test at the end builds a world of its own.
class MessagingFacadeTest : public ::testing::Test {
 protected:
  void SetUp() override { world_.seed(); }

  FfiClient client(const char* token) const {
    return FfiClient::withToken(world_.server.base_url(), token);
  }

  // Returns a pointer into the given list, or null if the id is missing. It is valid as long as
  // that list lives, so callers keep the page in a variable and do not pass a temporary.
  static const FfiMessage* find(const std::vector<FfiMessage>& messages, std::int64_t id) {
    const auto found = std::find_if(messages.begin(), messages.end(),
                                    [&](const FfiMessage& message) { return message.id == id; });
    return found == messages.end() ? nullptr : &*found;
  }

  MessagingWorld world_;
};

TEST_F(MessagingFacadeTest, SendEditReactPinAndDeleteShowInTheConversation) {
  const auto anna = client(kAnnaToken);
  const auto ben = client(kBenToken);

  const FfiMessage sent = anna.sendMessage(world_.group, "Wer kommt mit?", std::nullopt);
  EXPECT_EQ(sent.kind, "text");
  EXPECT_EQ(sent.body, "Wer kommt mit?");
  EXPECT_EQ(sent.userName, "Anna Berger");
  EXPECT_FALSE(sent.isDeleted);
  EXPECT_TRUE(sent.attachments.empty());

  const FfiMessage answer = ben.sendMessage(world_.group, "Ich!", sent.id);
  // The reply id is optional, and comparing it with a plain number also fails when it is empty.
  EXPECT_EQ(answer.replyToId, sent.id);

  anna.editMessage(sent.id, "Wer kommt am Samstag mit?");
  ben.sendReaction(sent.id, "👍", "add");
  anna.pinMessage(sent.id, "pin");

  const auto page = ben.messages(world_.group, 50, std::nullopt);
  // Still two messages: the edit, the reaction and the pin change the first one and add none of
  // their own.
  ASSERT_EQ(page.messages.size(), 2u);
  EXPECT_LT(page.messages[0].id, page.messages[1].id);
  const FfiMessage* edited = find(page.messages, sent.id);
  ASSERT_NE(edited, nullptr);
  EXPECT_EQ(edited->body, "Wer kommt am Samstag mit?");
  EXPECT_TRUE(edited->editedAt.has_value());
  EXPECT_TRUE(edited->isPinned);
  ASSERT_EQ(edited->reactions.size(), 1u);
  EXPECT_EQ(edited->reactions[0].emoji, "👍");
  // Reactions are grouped by emoji, with the users who chose it in a list.
  EXPECT_EQ(edited->reactions[0].userIds, std::vector<std::int64_t>{world_.ben.id});

  const auto pinned = ben.pinnedMessages(world_.group);
  ASSERT_EQ(pinned.size(), 1u);
  EXPECT_EQ(pinned[0].id, sent.id);

  anna.deleteMessage(sent.id);
  // The page has to be fetched again, because the pointer from before still shows the message as
  // it was before the deletion.
  const auto after = ben.messages(world_.group, 50, std::nullopt);
  const FfiMessage* deleted = find(after.messages, sent.id);
  ASSERT_NE(deleted, nullptr) << "a deleted message stays in the list";
  EXPECT_TRUE(deleted->isDeleted);
}

TEST_F(MessagingFacadeTest, PagesBackAndFollowsThreads) {
  const auto anna = client(kAnnaToken);
  std::vector<std::int64_t> ids;
  for (int i = 0; i < 5; ++i) {
    ids.push_back(
        anna.sendMessage(world_.direct_anna_ben, "Nachricht " + std::to_string(i), std::nullopt)
            .id);
  }
  // A limit of two returns the newest two of the five messages, ids[3] and ids[4], with the older
  // one in front.
  const auto newest = anna.messages(world_.direct_anna_ben, 2, std::nullopt);
  ASSERT_EQ(newest.messages.size(), 2u);
  EXPECT_TRUE(newest.hasMore);
  // The front id serves as the cursor and is itself left out: before ids[3] there are ids[0] to
  // ids[2], so three messages come back and nothing older remains.
  const auto older = anna.messages(world_.direct_anna_ben, 10, newest.messages.front().id);
  EXPECT_EQ(older.messages.size(), 3u);
  EXPECT_FALSE(older.hasMore);

  const auto ben = client(kBenToken);
  const auto reply = ben.threadReply(ids[0], "Im Faden", false);
  const auto thread = anna.threadReplies(ids[0], 20, std::nullopt);
  // The root comes separately and is not counted among the replies.
  EXPECT_EQ(thread.root.id, ids[0]);
  ASSERT_EQ(thread.replies.size(), 1u);
  EXPECT_EQ(thread.replies[0].id, reply.id);
  EXPECT_FALSE(thread.hasMore);
}

TEST_F(MessagingFacadeTest, ReadStateSearchAndActivityFeed) {
  const auto anna = client(kAnnaToken);
  const auto ben = client(kBenToken);
  const auto root = anna.sendMessage(world_.group, "Treffpunkt Bahnhof", std::nullopt);
  ben.threadReply(root.id, "Bin dabei", false);

  ben.markDelivered(world_.group);
  ben.markRead(world_.group);
  // Typing leaves nothing that this test reads back; the call just has to succeed.
  ben.sendTyping(world_.group);
  const auto states = anna.readStatus(world_.group);
  // The answer is a list of states by user, so Ben's entry is searched for by id and not expected
  // at a fixed place.
  const auto ben_state = std::find_if(states.begin(), states.end(), [&](const auto& state) {
    return state.userId == world_.ben.id;
  });
  ASSERT_NE(ben_state, states.end());
  EXPECT_TRUE(ben_state->lastReadAt.has_value());

  const auto hits = ben.search("Bahnhof", 10);
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits[0].messageId, root.id);
  EXPECT_EQ(hits[0].conversationId, world_.group);
  // A search without a hit gives an empty list, not an error.
  EXPECT_TRUE(ben.search("Zeppelin", 10).empty());

  // The entries are written straight into the server's state, with Anna as the receiver and Ben as
  // the actor. The exact count of two below also shows that Ben's thread reply above added none to
  // her feed.
  world_.server.state().with([&](tavrin_test::StateData& data) {
    auto& feed = data.area<tavrin_test::ActivityData>();
    for (const char* type : {"reply", "reaction"}) {
      feed.add_activity({.user_id = world_.anna.id,
                         .type = type,
                         .actor_id = world_.ben.id,
                         .message_id = root.id,
                         .conversation_id = world_.group,
                         .created_at = "2024-05-02 08:00:00"});
    }
  });
  const auto feed = anna.activity(std::nullopt, 20, std::nullopt);
  ASSERT_EQ(feed.activities.size(), 2u);
  // The entries carry just the conversation's id, so the name has to be looked up on the way to
  // the client.
  EXPECT_EQ(feed.activities[0].conversationName, "Wanderfreunde");
  EXPECT_EQ(feed.activities[0].messageId, root.id);
  ASSERT_FALSE(feed.activities.empty());
  EXPECT_EQ(feed.activities[0].actorId, world_.ben.id);
  EXPECT_TRUE(feed.activities[0].isUnread);
  EXPECT_EQ(feed.unreadCount, static_cast<std::int64_t>(feed.activities.size()));
  // Marking returns the number still unread: of two entries, marking one leaves 1, and marking all
  // leaves 0.
  EXPECT_EQ(anna.markActivityRead(feed.activities[0].id), feed.unreadCount - 1);
  EXPECT_EQ(anna.markAllActivitiesRead(), 0);
  EXPECT_FALSE(anna.activity(std::nullopt, 20, std::nullopt).activities[0].isUnread);

  // A page without a preview gives an empty result and does not throw.
  EXPECT_EQ(anna.linkPreview("https://nirgends.example/seite"), std::nullopt);
}

// Every case of the error a server operation can end in, each from a real
// failure on the way.
TEST_F(MessagingFacadeTest, EveryFailureArrivesAsItsErrorCase) {
  // The call is stored and not yet made. It runs in the loop, inside the try block, so its
  // exception is caught under the name of its row.
  struct Case {
    const char* name;
    std::function<void()> call;
    std::size_t expected_case;
  };
  // Each script answers a single request and then runs out, and one row below calls that action.
  // The activity answer claims success but holds the number 7 where a list belongs, so the failure
  // arises while it is being decoded.
  world_.server.script_action("messenger-external", "read_status", {.status = 429, .times = 1});
  world_.server.script_action("messenger-external", "search", {.status = 502, .times = 1});
  world_.server.script_action("messenger-external", "activity",
                              {.body = R"({"success":true,"data":{"activities":7}})", .times = 1});
  const auto anna = client(kAnnaToken);
  // The test expects no server at this address, so the request fails before there is any answer
  // with a status.
  const auto nobody = FfiClient::withToken("http://127.0.0.1:9", kAnnaToken);
  // The numbers are positions in the error's variant, so adding or moving a case there changes
  // them. Clara's row uses a valid token on a conversation between Anna and Ben, which separates a
  // refused user from the unknown token in the first row.
  const std::vector<Case> cases = {
      {"Unauthorized", [&] { client("falsch").messages(world_.group, 10, std::nullopt); }, 0},
      {"Forbidden", [&] { client(kClaraToken).messages(world_.direct_anna_ben, 10, std::nullopt); },
       2},
      {"NotFound", [&] { anna.editMessage(987654, "x"); }, 3},
      {"RateLimited", [&] { anna.readStatus(world_.group); }, 4},
      {"Server", [&] { anna.search("x", 5); }, 5},
      {"Network", [&] { nobody.messages(1, 10, std::nullopt); }, 6},
      {"Decoding", [&] { anna.activity(std::nullopt, 10, std::nullopt); }, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      // Reached when the call returns normally, since a row without an error must not pass
      // unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const FfiApiError& error) {
      EXPECT_EQ(error.value().index(), c.expected_case) << error.what();
    }
  }
}

TEST_F(MessagingFacadeTest, TokenChangesReachOnlyLaterCalls) {
  // Trailing slashes are dropped: the address with "//" added reads back without them.
  auto anna = FfiClient(world_.server.base_url() + "//");
  EXPECT_EQ(anna.baseUrl(), world_.server.base_url());
  EXPECT_EQ(anna.token(), std::nullopt);
  // The client can be built without a token; it is the call that fails. After setToken the same
  // object succeeds, so the token is taken at the time of a call.
  EXPECT_THROW(anna.messages(world_.group, 10, std::nullopt), FfiApiError);
  anna.setToken(std::string(kAnnaToken));
  EXPECT_EQ(anna.token(), std::string(kAnnaToken));
  EXPECT_NO_THROW(anna.messages(world_.group, 10, std::nullopt));
  // An empty token is kept as an empty string and is not turned into a missing one.
  EXPECT_EQ(FfiClient::withToken(world_.server.base_url(), "").token(), std::string());
}

}  // namespace

namespace {

TEST(UploadFacade, AFileBecomesAMessageOfItsConversation) {
  tavrin_test::support::MessagingWorld world;
  world.seed();
  const auto anna = FfiClient::withToken(world.server.base_url(), kAnnaToken);
  std::vector<std::uint8_t> pdf(700'000);
  // 31 is odd, so the low byte of i * 31 runs through all 256 values before it repeats. The upload
  // thus holds zero bytes and bytes that are not text.
  for (std::size_t i = 0; i < pdf.size(); ++i) pdf[i] = static_cast<std::uint8_t>(i * 31);
  const auto message =
      anna.uploadFile(world.group, pdf, "Plan.pdf", "application/pdf", "Der Plan", std::nullopt);
  EXPECT_EQ(message.kind, "file");
  ASSERT_EQ(message.attachments.size(), 1u);
  EXPECT_EQ(message.attachments[0].originalName, "Plan.pdf");
  // The size is compared with the full 700,000 bytes, so a file cut short on the way would be
  // noticed.
  EXPECT_EQ(message.attachments[0].size, 700'000);
  // An upload with an unknown token ends in the same error type as the other operations.
  EXPECT_THROW(
      FfiClient::withToken(world.server.base_url(), "falsch")
          .uploadFile(world.group, pdf, "Plan.pdf", "application/pdf", std::nullopt, std::nullopt),
      FfiApiError);
}

}  // namespace
}  // namespace messaging_facade_test
