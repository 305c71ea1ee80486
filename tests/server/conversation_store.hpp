#pragma once
// The server's conversations: direct chats, groups and their channels, with
// members and roles, and what each member sees on their own (archived, pinned,
// muted). Reached through `StateData::area<ConversationData>()` inside
// `ServerState::with`.
//
// Groups and channels: a group switched to channels gets a master channel,
// under whose id the group's messages travel from then on; every channel of a
// group shares the group's members and roles.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/server_state.hpp"

namespace tavrin_test {

struct ConversationMember {
  std::int64_t user_id = 0;
  std::string role = "member";  // "admin", "moderator", "member" or "viewer"
};

// What one member sees of one conversation.
struct MemberView {
  bool archived = false;
  bool muted = false;
  std::optional<std::string> pinned_at;
};

struct StoredConversation {
  std::int64_t id = 0;
  std::string type = "direct";  // "direct", "group" or "channel"
  std::optional<std::string> name{};
  std::optional<std::string> description{};
  std::optional<std::string> avatar_url{};
  std::string channel_type{};                       // channels: as the creator sent it
  std::optional<std::int64_t> group_id{};           // channels: their group's conversation id
  bool channels_enabled = false;                    // groups
  std::optional<std::int64_t> master_channel_id{};  // groups with channels
  bool is_master = false;                           // the master channel of its group
  std::vector<ConversationMember> members{};        // direct and group; channels use their group's
  std::string created_at{};
};

struct ConversationData {
  std::vector<StoredConversation> conversations;  // ascending id
  std::int64_t next_id = 1;
  std::map<std::pair<std::int64_t, std::int64_t>, MemberView> views;  // (conversation, user)

  StoredConversation* find(std::int64_t id);
  // Stores `conversation` with the next id; returns the stored copy.
  StoredConversation& add(StoredConversation conversation);
  void remove(std::int64_t id);  // with its channels and views
  MemberView& view(std::int64_t conversation_id, std::int64_t user_id);
};

// Group pictures as uploaded, by conversation id.
// Where a group's picture downloads, relative to the server's address.
inline constexpr std::string_view kGroupPicturePrefix = "uploads/messenger/avatars/";

struct ConversationAvatars {
  std::map<std::int64_t, std::string> pictures;
  std::int64_t version = 0;  // makes every new picture's reference differ
};

// The conversation that holds the members of `conversation_id` (a channel's
// group, else the conversation itself); null when there is none.
StoredConversation* member_holder(StateData& data, std::int64_t conversation_id);
bool is_participant(StateData& data, std::int64_t conversation_id, std::int64_t user_id);
std::vector<std::int64_t> participant_ids(StateData& data, std::int64_t conversation_id);
std::optional<std::string> role_of(StateData& data, std::int64_t conversation_id,
                                   std::int64_t user_id);
// The id under which a conversation's messages travel (a group's master channel).
std::int64_t message_thread_id(const StoredConversation& conversation);
// The direct conversation of two users, if any.
StoredConversation* find_direct(StateData& data, std::int64_t user_a, std::int64_t user_b);
// The direct conversation of two users, made when there is none yet.
StoredConversation& find_or_add_direct(StateData& data, std::int64_t user_a, std::int64_t user_b);

// A conversation as the list and detail answers show it to `viewer`. `lenient`
// writes some values in the server's looser forms (ids and counts as strings,
// flags as "1"/"0" or numbers).
nlohmann::json conversation_json(StateData& data, const StoredConversation& conversation,
                                 std::int64_t viewer, bool lenient = false);
nlohmann::json participants_json(StateData& data, std::int64_t conversation_id);

// The demo account's conversations (before the demo messages): direct chats,
// a group with channels, a second group, pins, mutes and an archived chat.
void seed_demo_conversations(ServerState& state);
// A picture for every group that names one but has none stored (the demo
// group's, also in a state file from before pictures were kept).
void seed_demo_group_pictures(ServerState& state);

}  // namespace tavrin_test
