// Conversations, groups, channels and users through the proxies and the
// library against the stand-in server.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/message_test_support.hpp"
#include "xbind/app_proxies.hpp"

namespace conversation_facade_test {
namespace {

using tavrin_app::binding::FfiApiError;
using tavrin_app::binding::FfiClient;
using tavrin_app::binding::FfiConversation;
using tavrin_test::support::kAnnaToken;
using tavrin_test::support::kBenToken;
using tavrin_test::support::kClaraToken;
using tavrin_test::support::MessagingWorld;

class ConversationFacadeTest : public ::testing::Test {
 protected:
  void SetUp() override { world_.seed(); }

  // Each call makes a new client for the same server, so one test can switch users by switching
  // tokens.
  FfiClient client(const char* token) const {
    return FfiClient::withToken(world_.server.base_url(), token);
  }

  // Returns a copy, since callers pass temporary lists that are gone once the statement ends; a
  // pointer into the list would dangle. An id that is not found gives an empty optional.
  static std::optional<FfiConversation> listed(const std::vector<FfiConversation>& list,
                                               std::int64_t id) {
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const FfiConversation& entry) { return entry.id == id; });
    if (found == list.end()) return std::nullopt;
    return *found;
  }

  MessagingWorld world_;
};

TEST_F(ConversationFacadeTest, ListsAndOpensConversationsWithTheirRights) {
  const auto anna = client(kAnnaToken);
  const auto list = anna.conversations();
  const auto group = listed(list, world_.group);
  // ASSERT rather than EXPECT, because the lines below dereference the optional.
  ASSERT_TRUE(group.has_value());
  EXPECT_EQ(group->kind, "group");
  EXPECT_EQ(group->title, "Wanderfreunde");
  EXPECT_TRUE(group->canDeleteGroup);
  // For a group, the thread id is the conversation's own id.
  EXPECT_EQ(group->threadId, world_.group);
  const auto direct = listed(list, world_.direct_anna_ben);
  ASSERT_TRUE(direct.has_value());
  EXPECT_EQ(direct->kind, "direct");
  EXPECT_EQ(direct->partnerId, world_.ben.id);

  const auto opened = client(kBenToken).conversation(world_.group);
  EXPECT_EQ(opened.id, world_.group);
  // Ben opens the group as a plain member, so he can read it but not manage its participants.
  EXPECT_FALSE(opened.canManageParticipants);
  const auto members = anna.participants(world_.group);
  EXPECT_EQ(members.size(), 3u);
}

TEST_F(ConversationFacadeTest, CreatesManagesAndRemovesGroupsAndChannels) {
  const auto anna = client(kAnnaToken);
  const auto direct = anna.createDirect(world_.clara.id);
  EXPECT_EQ(direct.kind, "direct");
  EXPECT_EQ(direct.partnerId, world_.clara.id);

  const auto group = anna.createGroup("Chor", {world_.ben.id});
  EXPECT_EQ(group.kind, "group");
  EXPECT_EQ(group.title, "Chor");
  anna.addParticipant(group.id, world_.clara.id);
  anna.updateRole(group.id, world_.clara.id, "viewer");
  const auto members = anna.participants(group.id);
  const auto clara = std::find_if(members.begin(), members.end(), [&](const auto& member) {
    return member.userId == world_.clara.id;
  });
  // The iterator must not be the end before its role is read.
  ASSERT_NE(clara, members.end());
  EXPECT_EQ(clara->role, "viewer");
  // Read through Clara's own client, since canSend describes the user who asks: a viewer can open
  // the group but not write.
  EXPECT_FALSE(client(kClaraToken).conversation(group.id).canSend);
  anna.removeParticipant(group.id, world_.clara.id);
  // createGroup named only Ben, yet two remain after Clara is gone: the creator counts as a
  // participant.
  EXPECT_EQ(anna.participants(group.id).size(), 2u);

  anna.groupEnableChannels(group.id);
  const auto channel = anna.channelCreate(group.id, "Sopran", "standard");
  EXPECT_EQ(channel.kind, "channel");
  EXPECT_EQ(channel.groupId, group.id);
  const auto renamed = anna.channelUpdate(channel.id, std::string("Alt"), std::nullopt);
  EXPECT_EQ(renamed.title, "Alt");
  const auto channels = anna.channels(group.id);
  EXPECT_TRUE(listed(channels, channel.id).has_value());
  anna.channelDelete(channel.id);
  EXPECT_FALSE(listed(anna.channels(group.id), channel.id).has_value());

  // From here on Anna has lost the right to delete: her attempt must throw and leave the group
  // standing, so that Ben's call can remove it.
  anna.transferAdmin(group.id, world_.ben.id);
  EXPECT_THROW(anna.deleteGroup(group.id), FfiApiError);
  client(kBenToken).deleteGroup(group.id);
  EXPECT_FALSE(listed(anna.conversations(), group.id).has_value());
}

TEST_F(ConversationFacadeTest, ArchivePinMuteAndPictureShowInTheLists) {
  const auto anna = client(kAnnaToken);
  anna.conversationPin(world_.group, true);
  anna.conversationMute(world_.group, true);
  // Fetched after both calls, so the flags come from the server and not from an earlier result.
  auto group = listed(anna.conversations(), world_.group);
  ASSERT_TRUE(group.has_value());
  EXPECT_TRUE(group->pinned);
  EXPECT_TRUE(group->muted);

  anna.conversationArchive(world_.direct_anna_ben, true);
  // An archived conversation moves from the normal list to the archive list, and unarchiving
  // brings it back.
  EXPECT_FALSE(listed(anna.conversations(), world_.direct_anna_ben).has_value());
  EXPECT_TRUE(listed(anna.archivedConversations(), world_.direct_anna_ben).has_value());
  anna.conversationArchive(world_.direct_anna_ben, false);
  EXPECT_TRUE(listed(anna.conversations(), world_.direct_anna_ben).has_value());

  const std::vector<std::uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'};
  const auto url = anna.conversationAvatar(world_.group, jpeg, "group.jpg", "image/jpeg");
  EXPECT_FALSE(url.empty());
  // The address returned by the upload must be the one the conversation reports when it is read
  // again.
  EXPECT_EQ(anna.conversation(world_.group).avatarUrl, url);

  client(kBenToken).leaveConversation(world_.group);
  // Checked in Ben's list, as it is his membership that ended.
  EXPECT_FALSE(listed(client(kBenToken).conversations(), world_.group).has_value());
}

TEST_F(ConversationFacadeTest, UserDirectoryBlockingAndOnlineList) {
  const auto anna = client(kAnnaToken);
  const auto users = anna.users();
  EXPECT_EQ(users.size(), 2u) << "everyone but the signed-in user";
  EXPECT_TRUE(anna.blockedUsers().empty());
  // Blocking and unblocking share one call; the text argument selects the direction.
  anna.blockUser(world_.clara.id, "block");
  const auto blocked = anna.blockedUsers();
  // Guards the index access below against an empty list.
  ASSERT_EQ(blocked.size(), 1u);
  EXPECT_EQ(blocked[0].id, world_.clara.id);
  EXPECT_EQ(blocked[0].name, "Clara Wolf");
  anna.blockUser(world_.clara.id, "unblock");
  EXPECT_TRUE(anna.blockedUsers().empty());
  (void)anna.onlineUserIds();
}

}  // namespace
}  // namespace conversation_facade_test
