/*
 * Keeps conversations in one vector with per-user settings in a map beside it, and works out who
 * takes part and how a conversation looks to one viewer. Questions about members go through
 * member_holder, which leads a channel to its group, so a change to the group's members holds for
 * its channels at once. conversation_json joins this with the messages and read receipts of
 * MessageData, found under the id that message_thread_id gives. Pointers and references handed out
 * here point into the vector and must not be kept across an add or remove.
 */
#include "server/conversation_store.hpp"

#include <algorithm>

#include "server/json_values.hpp"
#include "server/message_store.hpp"
#include "server/state_codec.hpp"

namespace tavrin_test {
namespace {

using nlohmann::json;

json optional_id(const std::optional<std::int64_t>& id, bool lenient) {
  return id ? number_json(*id, lenient) : json();
}

// A message that is only an attachment is listed by its stored file name, as
// servers report it; the client turns that name into its label.
std::string last_message_text(const StoredMessage& message) {
  if (message.body.empty() && !message.attachments.empty())
    return message.attachments.front().filename;
  return message.body;
}

// The lenient form mixes types: true becomes the string "1" but false the number 0.
json flag(bool value, bool lenient) {
  if (!lenient) return value;
  return value ? json("1") : json(0);
}

// Skips a member whose user can't be found and tries the next, whereas direct_partner settles on
// the first member who isn't the viewer and may return null.
std::string display_name_for(StateData& data, const StoredConversation& conversation,
                             std::int64_t viewer) {
  if (conversation.type == "direct") {
    for (const auto& member : conversation.members) {
      if (member.user_id == viewer) continue;
      if (const User* partner = data.find_user_by_id(member.user_id)) return partner->display_name;
    }
    return "Unbekannt";
  }
  return conversation.name.value_or("");
}

const User* direct_partner(StateData& data, const StoredConversation& conversation,
                           std::int64_t viewer) {
  if (conversation.type != "direct") return nullptr;
  for (const auto& member : conversation.members)
    if (member.user_id != viewer) return data.find_user_by_id(member.user_id);
  return nullptr;
}

}  // namespace

StoredConversation* ConversationData::find(std::int64_t id) {
  for (auto& conversation : conversations)
    if (conversation.id == id) return &conversation;
  return nullptr;
}

// An id set by the caller is overwritten, while a created_at that is already filled stays. next_id
// only grows here, so appending keeps the vector in ascending order and an id freed by remove
// isn't given out again.
StoredConversation& ConversationData::add(StoredConversation conversation) {
  conversation.id = next_id++;
  if (conversation.created_at.empty()) conversation.created_at = server_time_now();
  conversations.push_back(std::move(conversation));
  return conversations.back();
}

void ConversationData::remove(std::int64_t id) {
  // A group takes its channels with it in the same pass: removing group 5 with channels 6 and 7
  // drops all three.
  std::erase_if(conversations, [&](const StoredConversation& c) {
    return c.id == id || (c.type == "channel" && c.group_id == id);
  });
  // Has to follow the erase above, because a view is dropped when find no longer knows its
  // conversation. That covers the views of the removed channels too.
  std::erase_if(views, [&](const auto& entry) { return find(entry.first.first) == nullptr; });
}

// Creates a default entry on first use, so the caller can write to it directly. It doesn't check
// that the conversation or the user exists.
MemberView& ConversationData::view(std::int64_t conversation_id, std::int64_t user_id) {
  return views[{conversation_id, user_id}];
}

StoredConversation* member_holder(StateData& data, std::int64_t conversation_id) {
  auto& store = data.area<ConversationData>();
  StoredConversation* conversation = store.find(conversation_id);
  // A channel whose group is gone yields null, not the channel, so callers then see no members.
  if (conversation && conversation->type == "channel" && conversation->group_id)
    return store.find(*conversation->group_id);
  return conversation;
}

bool is_participant(StateData& data, std::int64_t conversation_id, std::int64_t user_id) {
  const StoredConversation* holder = member_holder(data, conversation_id);
  if (!holder) return false;
  return std::any_of(holder->members.begin(), holder->members.end(),
                     [&](const ConversationMember& m) { return m.user_id == user_id; });
}

std::vector<std::int64_t> participant_ids(StateData& data, std::int64_t conversation_id) {
  std::vector<std::int64_t> ids;
  if (const StoredConversation* holder = member_holder(data, conversation_id))
    for (const auto& member : holder->members) ids.push_back(member.user_id);
  return ids;
}

// An unknown conversation and a user who isn't a member both give nullopt.
std::optional<std::string> role_of(StateData& data, std::int64_t conversation_id,
                                   std::int64_t user_id) {
  if (const StoredConversation* holder = member_holder(data, conversation_id))
    for (const auto& member : holder->members)
      if (member.user_id == user_id) return member.role;
  return std::nullopt;
}

// Only the presence of a master channel id counts here, not channels_enabled. A channel answers
// with its own id even when it stores a master channel id.
std::int64_t message_thread_id(const StoredConversation& conversation) {
  if (conversation.type == "group" && conversation.master_channel_id)
    return *conversation.master_channel_id;
  return conversation.id;
}

StoredConversation* find_direct(StateData& data, std::int64_t user_a, std::int64_t user_b) {
  for (auto& conversation : data.area<ConversationData>().conversations) {
    if (conversation.type != "direct" || conversation.members.size() != 2) continue;
    const auto a = conversation.members[0].user_id;
    const auto b = conversation.members[1].user_id;
    // Members are compared both ways round, so a chat stored as (1, 2) is also found for (2, 1).
    if ((a == user_a && b == user_b) || (a == user_b && b == user_a)) return &conversation;
  }
  return nullptr;
}

// The reference may point to a conversation just appended; take what is needed from it before the
// next add.
StoredConversation& find_or_add_direct(StateData& data, std::int64_t user_a, std::int64_t user_b) {
  if (StoredConversation* found = find_direct(data, user_a, user_b)) return *found;
  return data.area<ConversationData>().add(
      {.type = "direct", .members = {{user_a, "member"}, {user_b, "member"}}});
}

json participants_json(StateData& data, std::int64_t conversation_id) {
  json list = json::array();
  const StoredConversation* holder = member_holder(data, conversation_id);
  if (!holder) return list;
  auto& receipts = data.area<MessageData>().receipts;
  for (const auto& member : holder->members) {
    const User* user = data.find_user_by_id(member.user_id);
    const auto receipt = receipts.find({conversation_id, member.user_id});
    // Stays null when the member has no receipt or the receipt has no read time.
    json last_read;
    if (receipt != receipts.end() && receipt->second.last_read_at)
      last_read = *receipt->second.last_read_at;
    list.push_back({{"user_id", member.user_id},
                    {"name", user ? user->display_name : std::string()},
                    {"role", member.role},
                    {"last_read_at", last_read}});
  }
  return list;
}

json conversation_json(StateData& data, const StoredConversation& conversation, std::int64_t viewer,
                       bool lenient) {
  auto& messages = data.area<MessageData>();
  const std::int64_t thread = message_thread_id(conversation);
  const auto timeline = messages.timeline(thread);
  // Ends up as the last message in timeline order that isn't deleted, or null when there is none;
  // the last_message fields are then null.
  const StoredMessage* last = nullptr;
  for (const auto* m : timeline)
    if (!m->deleted) last = m;

  std::optional<std::string> read_at;
  if (const auto receipt = messages.receipts.find({thread, viewer});
      receipt != messages.receipts.end())
    read_at = receipt->second.last_read_at;
  // The viewer's own messages don't count, and without a read time all others that aren't deleted
  // do. The times compare as text, so their format must sort in time order. With three messages by
  // others and a read time equal to the second one's, only the third is unread.
  std::int64_t unread = 0;
  for (const auto* m : timeline)
    if (!m->deleted && m->user_id != viewer && (!read_at || m->created_at > *read_at)) ++unread;

  // Uses find instead of view(), which would store an empty entry for each conversation merely
  // listed.
  const auto view_entry = data.area<ConversationData>().views.find({conversation.id, viewer});
  const MemberView view =
      view_entry == data.area<ConversationData>().views.end() ? MemberView{} : view_entry->second;
  const User* partner = direct_partner(data, conversation, viewer);

  // A group with channels enabled reports its own id as group_id, the same value its channels
  // carry, so the client can put them together. Any other conversation reports its stored
  // group_id, which is null when unset. Three unread messages go out as 3, or as "3" when lenient.
  json out = {
      {"id", number_json(conversation.id, lenient)},
      {"type", conversation.type},
      {"name", optional_json(conversation.name)},
      {"display_name", display_name_for(data, conversation, viewer)},
      {"avatar_url", optional_json(conversation.avatar_url)},
      {"my_role", optional_json(role_of(data, conversation.id, viewer))},
      {"group_id", optional_id(conversation.type == "group" && conversation.channels_enabled
                                   ? std::optional<std::int64_t>(conversation.id)
                                   : conversation.group_id,
                               lenient)},
      {"channels_enabled", flag(conversation.channels_enabled, lenient)},
      {"is_master", flag(conversation.is_master, lenient)},
      {"master_channel_id", optional_id(conversation.master_channel_id, lenient)},
      {"unread_count", lenient ? json(std::to_string(unread)) : json(unread)},
      {"last_message", last ? json(last_message_text(*last)) : json()},
      {"last_message_at", last ? json(last->created_at) : json()},
      {"last_message_user_id", last ? number_json(last->user_id, lenient) : json()},
      {"muted", flag(view.muted, lenient)},
      {"pinned_at", optional_json(view.pinned_at)},
      {"participants", participants_json(data, conversation.id)},
  };
  // Both keys are left out entirely, not set to null, when there is no partner.
  if (partner) {
    out["partner_id"] = number_json(partner->id, lenient);
    out["partner_avatar"] = optional_json(partner->avatar);
  }
  if (conversation.type == "channel") {
    out["description"] = optional_json(conversation.description);
    out["channel_type"] = conversation.channel_type;
  }
  return out;
}

TAVRIN_STATE_FIELDS(ConversationMember, user_id, role)
TAVRIN_STATE_FIELDS(MemberView, archived, muted, pinned_at)
TAVRIN_STATE_FIELDS(StoredConversation, id, type, name, description, avatar_url, channel_type,
                    group_id, channels_enabled, master_channel_id, is_master, members, created_at)

TAVRIN_STATE_AREA(ConversationData, conversations, next_id, views)

void to_json(nlohmann::json& j, const ConversationAvatars& data) {
  // Written as a list of [id, text] pairs, since JSON object keys can't be numbers. The bytes are
  // turned into text first because JSON strings must hold valid Unicode.
  nlohmann::json pictures = nlohmann::json::array();
  for (const auto& [id, bytes] : data.pictures) pictures.push_back({id, bytes_to_text(bytes)});
  j = {{"pictures", std::move(pictures)}, {"version", data.version}};
}

void from_json(const nlohmann::json& j, ConversationAvatars& data) {
  for (const auto& picture : j.at("pictures")) {
    // Entries are added to whatever data already holds, and one with the same id is replaced. A
    // missing "pictures" or "version" key makes at() throw.
    data.pictures[picture.at(0).get<std::int64_t>()] =
        bytes_from_text(picture.at(1).get<std::string>());
  }
  j.at("version").get_to(data.version);
}

}  // namespace tavrin_test
