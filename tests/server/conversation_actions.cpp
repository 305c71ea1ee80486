// The conversation, group and channel actions. Every shared change is also
// pushed as the live event a real server sends.
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "server/action_values.hpp"
#include "server/activity_store.hpp"
#include "server/conversation_store.hpp"
#include "server/default_handlers.hpp"
#include "server/message_store.hpp"

namespace tavrin_test {
namespace conversation_actions {
namespace {

using nlohmann::json;

constexpr const char* kModule = "messenger-external";
// conversation_detail sends at most this many messages, taken from the newest end of the timeline.
constexpr std::size_t kDetailMessages = 50;

// These four refusals are shared so that the same failure reads alike in each action that uses
// them. A refused request gets 400 when it makes no sense for the conversation and 403 when the
// user lacks the standing for it.
ActionResult invalid_conversation() { return ActionResult::error(400, "Invalid conversation."); }
ActionResult not_a_participant() { return ActionResult::error(403, "Not a participant."); }
ActionResult insufficient_role() { return ActionResult::error(403, "Insufficient role."); }
ActionResult not_a_group() { return ActionResult::error(400, "Not a group conversation."); }

// The comparison is exact, so a missing role, which update_role turns into an empty string, is
// refused like an unknown one. Passing this test does not mean the role can be assigned:
// update_role still turns down "admin" afterwards.
bool is_valid_role(const std::string& role) {
  return role == "admin" || role == "moderator" || role == "member" || role == "viewer";
}

// Orders the roles so that manage_participant can compare them with one operator. "viewer" and any
// unknown text both give 0, the lowest rank.
int rank(const std::string& role) {
  if (role == "admin") return 3;
  if (role == "moderator") return 2;
  if (role == "member") return 1;
  return 0;
}

// Takes the optional that role_of returns: an empty one equals neither text, so a user without a
// role is refused without a separate check. After a true result the optional is known to hold a
// value.
bool can_manage(const std::optional<std::string>& role) {
  return role == "admin" || role == "moderator";
}

// Gives an empty name for an unknown user instead of failing, so events can be built without
// checking the user first.
std::string name_of(StateData& data, std::int64_t user_id) {
  const User* user = data.find_user_by_id(user_id);
  return user ? user->display_name : std::string();
}

// What the user's list holds: their direct chats and groups (channels are
// reached through their group), archived or not.
json list_json(StateData& data, std::int64_t viewer, bool archived) {
  // Matches are gathered first and written afterwards, so the alternation below counts listed
  // entries and not stored ones. With three matches, the entries at positions 0 and 2 are in the
  // plain form and the one at position 1 is in the looser form.
  auto& store = data.area<ConversationData>();
  std::vector<const StoredConversation*> listed;
  for (const auto& conversation : store.conversations) {
    if (conversation.type == "channel") continue;
    if (!is_participant(data, conversation.id, viewer)) continue;
    // The viewer's own archived flag must equal the requested one, so a conversation shows up in
    // exactly one of the two lists, and another member's archiving has no influence here.
    if (store.view(conversation.id, viewer).archived != archived) continue;
    listed.push_back(&conversation);
  }
  json list = json::array();
  // Every other entry in the server's looser forms, so clients meet both.
  for (std::size_t i = 0; i < listed.size(); ++i)
    list.push_back(conversation_json(data, *listed[i], viewer, i % 2 == 1));
  return list;
}

// Alternates numbers and text, starting with a number: users 4, 7 and 9 online become [4, "7", 9].
// Clients therefore have to accept an id in either form within a single array.
json online_ids_json(StateData& data) {
  json ids = json::array();
  bool as_text = false;
  for (auto id : users_online(data)) {
    ids.push_back(as_text ? json(std::to_string(id)) : json(id));
    as_text = !as_text;
  }
  return ids;
}

// Serves both the normal and the archived listing. List and online ids are built in one state
// call, so they describe the same moment.
ActionResult list_conversations(ActionContext& ctx, bool archived) {
  return ctx.state.with([&](StateData& data) {
    return ActionResult::ok({{"conversations", list_json(data, ctx.user->id, archived)},
                             {"online_ids", online_ids_json(data)}});
  });
}

// Channels point to their group through group_id; the group keeps no list of them. The whole store
// is scanned, and the result follows its order. A group without channels gives an empty array, not
// null.
json channels_json(StateData& data, const StoredConversation& group, std::int64_t viewer) {
  json list = json::array();
  for (const auto& c : data.area<ConversationData>().conversations)
    if (c.type == "channel" && c.group_id == group.id)
      list.push_back(conversation_json(data, c, viewer));
  return list;
}

// Reads its id from the query, while the changing actions take theirs from the body. An unknown
// conversation is answered with 404 before participation is tested, so only an existing one can
// lead to 403.
ActionResult conversation_detail(ActionContext& ctx) {
  const auto id = query_int(ctx, "id");
  if (!id) return invalid_conversation();
  return ctx.state.with([&](StateData& data) {
    auto* conversation = data.area<ConversationData>().find(*id);
    if (!conversation) return ActionResult::error(404, "Invalid conversation.");
    if (!is_participant(data, *id, ctx.user->id)) return not_a_participant();
    // The thread id is used instead of the conversation's own id because enable_channels moves a
    // group's messages to its master channel; a lookup by the group's id would no longer find
    // them.
    const auto timeline = data.area<MessageData>().timeline(message_thread_id(*conversation));
    // The size is compared before subtracting because the type is unsigned and would wrap for
    // short timelines. With 120 messages `first` is 70 and entries 70 to 119 are sent; with 50 or
    // fewer it is 0 and everything is sent.
    const std::size_t first =
        timeline.size() > kDetailMessages ? timeline.size() - kDetailMessages : 0;
    json messages = json::array();
    for (std::size_t i = first; i < timeline.size(); ++i)
      messages.push_back(message_json(*timeline[i], data));
    // A default-constructed json value is null, and it stays so unless the member holder is a
    // group with channels enabled. Clients can thus tell "no channels here" from an empty channel
    // list.
    json channels;  // null for conversations without channels
    const StoredConversation* holder = member_holder(data, *id);
    if (holder && holder->type == "group" && holder->channels_enabled)
      channels = channels_json(data, *holder, ctx.user->id);
    // "has_more" also mixes forms: the text "1" when older messages were cut off, the number 0
    // when the answer reaches back to the first one.
    return ActionResult::ok({{"conversation", conversation_json(data, *conversation, ctx.user->id)},
                             {"participants", participants_json(data, *id)},
                             {"messages", messages},
                             {"channels", channels},
                             {"has_more", first > 0 ? json("1") : json(0)}});
  });
}

// Reads an id array leniently: a body that is no object, a missing key or a value that is no array
// gives an empty list, and elements that are no ids are skipped. Order and duplicates are kept, so
// the caller has to remove repeats.
std::vector<std::int64_t> body_ids(const ActionContext& ctx, const char* key) {
  std::vector<std::int64_t> ids;
  if (!ctx.body.is_object()) return ids;
  const auto it = ctx.body.find(key);
  if (it == ctx.body.end() || !it->is_array()) return ids;
  for (const auto& element : *it)
    if (auto id = int_value(element)) ids.push_back(*id);
  return ids;
}

// Handles both kinds of conversation a client can create here; any other type, "channel" included,
// is refused. Events are gathered inside the state call and emitted after it has returned, and
// only a new group queues one.
ActionResult create_conversation(ActionContext& ctx) {
  const std::string type = body_text(ctx, "type").value_or("");
  PendingEvents pending;
  auto result = ctx.state.with([&](StateData& data) {
    auto& store = data.area<ConversationData>();
    const std::int64_t me = ctx.user->id;
    if (type == "direct") {
      // A missing partner, an unknown one and the user's own id get the same answer. The null test
      // comes first because the other two read the value.
      const auto partner = body_int(ctx, "user_id");
      if (!partner || !data.find_user_by_id(*partner) || *partner == me)
        return ActionResult::error(404, "User not found.");
      // A block in either direction stops the request, even if the two already have a direct
      // conversation.
      if (is_blocked(data, *partner, me) || is_blocked(data, me, *partner))
        return ActionResult::error(403, "Cannot send to this user.");
      // Repeating the request returns the conversation the pair already has, so asking twice does
      // not create a second one. Both users enter as plain members, since a direct conversation
      // has no admin.
      StoredConversation* existing = find_direct(data, me, *partner);
      if (!existing) {
        existing =
            &store.add({.type = "direct", .members = {{me, "member"}, {*partner, "member"}}});
      }
      return ActionResult::ok({{"conversation", conversation_json(data, *existing, me)}});
    }
    if (type != "group") return ActionResult::error(400, "Invalid conversation.");
    const auto name = body_text(ctx, "name");
    if (!name || name->empty()) return ActionResult::error(400, "Group name required.");
    if (name->size() > 100) return ActionResult::error(400, "Group name too long (max 100 chars).");
    // The creator is placed first as admin, which gives the new group someone who can change
    // roles, hand over admin and delete it.
    std::vector<ConversationMember> members{{me, "admin"}};
    for (auto id : body_ids(ctx, "user_ids")) {
      // The creator's own id and unknown users are dropped silently instead of failing the
      // request. If user 1 sends [1, 5, 5, 999] and 999 does not exist, the members are 1 as admin
      // and 5 as member.
      if (id == me || !data.find_user_by_id(id)) continue;
      if (std::none_of(members.begin(), members.end(), [&](auto& m) { return m.user_id == id; }))
        members.push_back({id, "member"});
    }
    // Counted after filtering and including the creator, so a list with only unknown ids or the
    // user's own id ends here, before anything is stored.
    if (members.size() < 2) return ActionResult::error(400, "At least one participant required.");
    auto& group = store.add({.type = "group", .name = *name, .members = members});
    pending.add("messenger-conversation-update", {{"conversation_id", group.id},
                                                  {"user_id", me},
                                                  {"user_name", name_of(data, me)},
                                                  {"change", "created"}});
    return ActionResult::ok({{"conversation", conversation_json(data, group, me)}});
  });
  pending.emit(ctx.events);
  return result;
}

// Runs `change` on the conversation named by "conversation_id" when the user
// takes part in it.
template <class Change>
ActionResult with_conversation(ActionContext& ctx, const char* key, Change&& change) {
  // `key` names the body field that holds the id: the group actions on channels pass "group_id",
  // the ones on a single channel "channel_id". The id must be readable before the state is
  // touched.
  const auto id = body_int(ctx, key);
  if (!id) return invalid_conversation();
  PendingEvents pending;
  // `change` runs inside the state call with a reference into the store, so it must copy what it
  // still needs before adding or removing conversations. It can rely on the conversation existing
  // and the user taking part; type and role are left for it to check.
  auto result = ctx.state.with([&](StateData& data) {
    auto* conversation = data.area<ConversationData>().find(*id);
    if (!conversation) return ActionResult::error(404, "Invalid conversation.");
    if (!is_participant(data, *id, ctx.user->id)) return not_a_participant();
    return change(data, *conversation, pending);
  });
  // Emitted after the state call has ended, so the change is already stored when the events go
  // out. The callbacks queue events only once all their checks have passed, which leaves nothing
  // queued after a refusal.
  pending.emit(ctx.events);
  return result;
}

// Takes the bare id and not a conversation because two callers have already removed theirs when
// they build this. `reason` tells clients the cases apart: "deleted", "group_deleted" or
// "removed".
json delete_event(StateData& data, std::int64_t id, std::int64_t by, const char* reason) {
  return {{"conversation_id", id},
          {"deleted_by", by},
          {"user_name", name_of(data, by)},
          {"reason", reason}};
}

// Any participant may delete a direct conversation, for both sides, while a group needs its admin.
// Channels are turned away because delete_channel has its own rules for them.
ActionResult delete_conversation(ActionContext& ctx) {
  return with_conversation(ctx, "conversation_id",
                           [&](StateData& data, StoredConversation& c, PendingEvents& pending) {
                             if (c.type == "channel")
                               return ActionResult::error(400, "Invalid conversation.");
                             if (c.type == "group" && role_of(data, c.id, ctx.user->id) != "admin")
                               return insufficient_role();
                             // `c` refers to the stored entry that remove takes away, so the id is
                             // copied first and `c` is not used again.
                             const std::int64_t id = c.id;
                             data.area<ConversationData>().remove(id);
                             pending.add("messenger-conversation-delete",
                                         delete_event(data, id, ctx.user->id, "deleted"));
                             return ActionResult::ok({{"deleted", true}});
                           });
}

ActionResult leave_conversation(ActionContext& ctx) {
  return with_conversation(
      ctx, "conversation_id", [&](StateData& data, StoredConversation& c, PendingEvents& pending) {
        if (c.type != "group")
          return ActionResult::error(400, "Can only leave group conversations.");
        const std::int64_t me = ctx.user->id;
        // True when the user is the one admin left and others would stay behind without any. With
        // three members and one admin that admin is refused; with two admins either may go, and a
        // sole remaining member may go too. transfer_admin is a way out for the refused one.
        const bool last_admin =
            role_of(data, c.id, me) == "admin" &&
            std::count_if(c.members.begin(), c.members.end(),
                          [](const ConversationMember& m) { return m.role == "admin"; }) == 1 &&
            c.members.size() > 1;
        if (last_admin) return ActionResult::error(400, "Cannot leave conversation.");
        std::erase_if(c.members, [&](const ConversationMember& m) { return m.user_id == me; });
        // `c` is still valid here since only its member list shrank, and the name comes from the
        // user record, not from the membership just erased.
        pending.add("messenger-participant-left",
                    {{"conversation_id", c.id}, {"user_id", me}, {"user_name", name_of(data, me)}});
        return ActionResult::ok();
      });
}

// archive, pin and mute change only what the user sees.
template <class Apply>
ActionResult change_own_view(ActionContext& ctx, const char* flag_key, Apply&& apply) {
  // The flag has to be present, because leaving it out is not read as false. It is checked before
  // the conversation is looked up, so a request lacking both gets "Nothing to update.".
  const auto value = body_flag(ctx, flag_key);
  if (!value) return ActionResult::error(400, "Nothing to update.");
  return with_conversation(ctx, "conversation_id",
                           [&](StateData& data, StoredConversation& c, PendingEvents&) {
                             // `apply` receives the view of this user alone. No event is queued
                             // because nothing changes for the other members; the answer repeats
                             // the value under the key it came in.
                             apply(data.area<ConversationData>().view(c.id, ctx.user->id), *value);
                             return ActionResult::ok({{flag_key, *value}});
                           });
}

// Reads form parts instead of the JSON body, as a picture is uploaded, and so repeats the checks
// of with_conversation instead of using it.
ActionResult conversation_avatar(ActionContext& ctx) {
  const MultipartPart* id_part = ctx.part("conversation_id");
  const MultipartPart* file = ctx.part("file");
  // The part's bytes are wrapped as a JSON string so that int_value can read them like any other
  // id sent as text. A missing part leaves the id empty.
  const auto id = id_part ? int_value(json(id_part->bytes)) : std::nullopt;
  if (!id) return invalid_conversation();
  if (!file || !file->filename || file->bytes.empty())
    return ActionResult::error(400, "No file uploaded.");
  PendingEvents pending;
  auto result = ctx.state.with([&](StateData& data) {
    auto* c = data.area<ConversationData>().find(*id);
    if (!c) return ActionResult::error(404, "Invalid conversation.");
    if (!is_participant(data, *id, ctx.user->id)) return not_a_participant();
    if (c->type != "group")
      return ActionResult::error(400, "Only group conversations can have avatars.");
    if (!can_manage(role_of(data, *id, ctx.user->id))) return insufficient_role();
    // Only the declared content type decides the file ending; everything but "image/png" is named
    // ".jpg". The download looks at the picture's bytes instead.
    const bool png = file->content_type == "image/png";
    auto& store = data.area<ConversationAvatars>();
    // One picture is kept per conversation, so a new upload replaces the old bytes.
    store.pictures[*id] = file->bytes;
    // The counter is shared by all groups and raised on each upload, so a new picture always gets
    // a new address. If it stood at 3, a PNG for conversation 7 ends in "conversation_7_4.png".
    // Reusing the address could leave clients showing a cached old picture.
    c->avatar_url = std::string(kGroupPicturePrefix) + "conversation_" + std::to_string(*id) + "_" +
                    std::to_string(++store.version) + (png ? ".png" : ".jpg");
    pending.add("messenger-conversation-update", {{"conversation_id", *id},
                                                  {"user_id", ctx.user->id},
                                                  {"user_name", name_of(data, ctx.user->id)},
                                                  {"changes", {"avatar"}}});
    return ActionResult::ok({{"avatar_url", *c->avatar_url}});
  });
  pending.emit(ctx.events);
  return result;
}

// Adds or removes one member. The target user and action are read up front but judged inside the
// callback, so problems with the conversation or the caller's role are reported before a bad user
// id or action.
ActionResult manage_participant(ActionContext& ctx) {
  const auto user_id = body_int(ctx, "user_id");
  const std::string action = body_text(ctx, "participant_action").value_or("");
  return with_conversation(
      ctx, "conversation_id", [&](StateData& data, StoredConversation& c, PendingEvents& pending) {
        if (c.type != "group") return not_a_group();
        const auto my_role = role_of(data, c.id, ctx.user->id);
        if (!can_manage(my_role)) return insufficient_role();
        if (!user_id || !data.find_user_by_id(*user_id))
          return ActionResult::error(404, "User not found.");
        // The iterator is good only until the member list changes: the add branch must not use it
        // after push_back, and the remove branch reads the role before erasing.
        const auto member =
            std::find_if(c.members.begin(), c.members.end(),
                         [&](const ConversationMember& m) { return m.user_id == *user_id; });
        const std::string actor = name_of(data, ctx.user->id);
        if (action == "add") {
          if (member != c.members.end())
            return ActionResult::error(400, "User is already a participant.");
          c.members.push_back({*user_id, "member"});
          pending.add("messenger-conversation-update", {{"conversation_id", c.id},
                                                        {"user_id", ctx.user->id},
                                                        {"user_name", actor},
                                                        {"change", "participants"}});
          return ActionResult::ok();
        }
        if (action != "remove") return ActionResult::error(400, "Nothing to update.");
        if (member == c.members.end()) return not_a_participant();
        // Only a strictly higher rank may remove: a moderator (2) can remove a member (1) or
        // viewer (0), but no other moderator. Equal ranks also cover the caller's own entry, so
        // nobody removes themselves here; leaving is a separate action. can_manage has already
        // ensured that `my_role` holds a value.
        if (rank(member->role) >= rank(*my_role))
          return ActionResult::error(403, "Cannot remove a participant with equal or higher role.");
        c.members.erase(member);
        // The removed user learns it as the end of that conversation for them;
        // their access to the messenger as a whole stays.
        pending.add_for(*user_id, "messenger-conversation-delete",
                        delete_event(data, c.id, ctx.user->id, "removed"));
        pending.add("messenger-conversation-update", {{"conversation_id", c.id},
                                                      {"user_id", ctx.user->id},
                                                      {"user_name", actor},
                                                      {"changes", {"participants"}}});
        return ActionResult::ok();
      });
}

// Only an admin may assign roles, and moderators are refused although they can manage
// participants.
ActionResult update_role(ActionContext& ctx) {
  const auto user_id = body_int(ctx, "user_id");
  const std::string role = body_text(ctx, "role").value_or("");
  return with_conversation(
      ctx, "conversation_id", [&](StateData& data, StoredConversation& c, PendingEvents& pending) {
        if (c.type != "group") return not_a_group();
        if (!is_valid_role(role))
          return ActionResult::error(400,
                                     "Invalid role. Must be: admin, moderator, member, viewer.");
        if (role_of(data, c.id, ctx.user->id) != "admin") return insufficient_role();
        // `user_id` is optional, and an empty one equals no member's id. A missing id therefore
        // ends as "Not a participant.", and reading *user_id further down is valid.
        const auto member =
            std::find_if(c.members.begin(), c.members.end(),
                         [&](const ConversationMember& m) { return m.user_id == user_id; });
        if (member == c.members.end()) return not_a_participant();
        // Protects every admin, the caller included, so this action cannot take away a group's
        // last admin.
        if (member->role == "admin")
          return ActionResult::error(403, "Cannot change role of admin or moderator.");
        // Admin is not given out here; transfer_admin does that and steps the caller down in the
        // same call.
        if (role == "admin")
          return ActionResult::error(403, "Cannot promote to moderator or admin.");
        member->role = role;
        pending.add("messenger-role-changed", {{"conversation_id", c.id},
                                               {"user_id", *user_id},
                                               {"role", role},
                                               {"changed_by", ctx.user->id}});
        return ActionResult::ok();
      });
}

// Swaps roles in one state call: the caller becomes moderator and the target admin, so no other
// request finds the group between the two steps.
ActionResult transfer_admin(ActionContext& ctx) {
  const auto user_id = body_int(ctx, "user_id");
  return with_conversation(
      ctx, "conversation_id", [&](StateData& data, StoredConversation& c, PendingEvents& pending) {
        if (c.type != "group") return not_a_group();
        if (role_of(data, c.id, ctx.user->id) != "admin")
          return ActionResult::error(403,
                                     "Cannot transfer admin. You must be admin of this group.");
        const auto target =
            std::find_if(c.members.begin(), c.members.end(),
                         [&](const ConversationMember& m) { return m.user_id == user_id; });
        // The end test must come first, because only a found target proves that `user_id` holds a
        // value. Naming oneself is refused; otherwise the call would announce a transfer that
        // changed nothing.
        if (target == c.members.end() || *user_id == ctx.user->id) return not_a_participant();
        // Only roles are written, no member is added or erased, so `target` stays valid through
        // the loop. Other members keep their roles.
        for (auto& m : c.members)
          if (m.user_id == ctx.user->id) m.role = "moderator";
        target->role = "admin";
        pending.add("messenger-admin-transfer", {{"conversation_id", c.id},
                                                 {"from_user_id", ctx.user->id},
                                                 {"to_user_id", *user_id},
                                                 {"user_name", name_of(data, *user_id)}});
        return ActionResult::ok();
      });
}

// Accepts groups only, while delete_conversation also takes direct conversations. For a group both
// demand the admin role and differ in the event's reason and the answer.
ActionResult delete_group(ActionContext& ctx) {
  return with_conversation(
      ctx, "conversation_id", [&](StateData& data, StoredConversation& c, PendingEvents& pending) {
        if (c.type != "group")
          return ActionResult::error(400, "Only group conversations can be deleted.");
        if (role_of(data, c.id, ctx.user->id) != "admin") return insufficient_role();
        const std::int64_t id = c.id;
        data.area<ConversationData>().remove(id);
        pending.add("messenger-conversation-delete",
                    delete_event(data, id, ctx.user->id, "group_deleted"));
        return ActionResult::ok();
      });
}

// Turns a plain group into one with channels: a master channel is created, linked from both sides
// and given the group's messages. The check for channels already enabled keeps a second call from
// creating another master.
ActionResult enable_channels(ActionContext& ctx) {
  return with_conversation(
      ctx, "group_id", [&](StateData& data, StoredConversation& group, PendingEvents& pending) {
        if (group.type != "group")
          return ActionResult::error(400, "Only possible in group conversations.");
        if (!can_manage(role_of(data, group.id, ctx.user->id))) return insufficient_role();
        if (group.channels_enabled) return ActionResult::error(400, "Channels already enabled.");
        const std::int64_t group_id = group.id;
        auto& store = data.area<ConversationData>();
        // `group` may move when the store grows: read it again after adding.
        const std::int64_t master = store
                                        .add({.type = "channel",
                                              .name = "Allgemein",
                                              .channel_type = "text",
                                              .group_id = group_id,
                                              .is_master = true})
                                        .id;
        // Both lookups come after the only insertion, so their pointers are current. The master
        // also names itself as master, which needs a second step because its id is known only once
        // it has been stored.
        StoredConversation* stored_group = store.find(group_id);
        stored_group->channels_enabled = true;
        stored_group->master_channel_id = master;
        store.find(master)->master_channel_id = master;
        // The group's messages travel under the master channel from now on.
        for (auto& m : data.area<MessageData>().messages)
          if (m.conversation_id == group_id) m.conversation_id = master;
        pending.add("messenger-channels-enabled", {{"group_id", group_id}});
        return ActionResult::ok({{"master_channel_id", master}});
      });
}

// `group` is the parent here, so role and channel switch are checked on it. A missing
// "channel_type" becomes "text"; any other text is stored as sent.
ActionResult create_channel(ActionContext& ctx) {
  const auto name = body_text(ctx, "name");
  const std::string channel_type = body_text(ctx, "channel_type").value_or("text");
  return with_conversation(
      ctx, "group_id", [&](StateData& data, StoredConversation& group, PendingEvents& pending) {
        if (group.type != "group") return not_a_group();
        if (!group.channels_enabled)
          return ActionResult::error(400, "Channels not enabled for this group.");
        if (!can_manage(role_of(data, group.id, ctx.user->id))) return insufficient_role();
        if (!name || name->empty()) return ActionResult::error(400, "Channel name required.");
        if (name->size() > 100)
          return ActionResult::error(400, "Channel name too long (max 100 chars).");
        // Adding can move the stored conversations and leave `group` dangling, so its values are
        // copied first. The new channel gets no members of its own, and "is_master" keeps its
        // default.
        const std::int64_t group_id = group.id;
        const auto master = group.master_channel_id;
        auto& channel = data.area<ConversationData>().add({.type = "channel",
                                                           .name = *name,
                                                           .channel_type = channel_type,
                                                           .group_id = group_id,
                                                           .master_channel_id = master});
        pending.add("messenger-channel-created",
                    {{"group_id", group_id}, {"channel_id", channel.id}});
        // The last argument asks for the looser form that list_json gives every other entry, so a
        // client meets it here too.
        return ActionResult::ok(
            {{"channel", conversation_json(data, channel, ctx.user->id, true)}});
      });
}

// Changes name, description or both; a field that is not sent stays as it is. An empty description
// is accepted and clears the text, while an empty name is refused.
ActionResult update_channel(ActionContext& ctx) {
  const auto name = body_text(ctx, "name");
  const auto description = body_text(ctx, "description");
  return with_conversation(
      ctx, "channel_id", [&](StateData& data, StoredConversation& channel, PendingEvents& pending) {
        if (channel.type != "channel") return ActionResult::error(400, "Not a channel.");
        // The channels made in this code have no member list, so the role is asked through role_of
        // with the channel's id and not looked up in channel.members.
        if (!can_manage(role_of(data, channel.id, ctx.user->id))) return insufficient_role();
        if (!name && !description) return ActionResult::error(400, "Nothing to update.");
        if (name && name->empty()) return ActionResult::error(400, "Channel name required.");
        if (name && name->size() > 100)
          return ActionResult::error(400, "Channel name too long (max 100 chars).");
        if (description && description->size() > 500)
          return ActionResult::error(400, "Description too long (max 500 chars).");
        // Writing starts only after both fields have passed, so a description that is too long
        // does not leave a new name behind.
        if (name) channel.name = *name;
        if (description) channel.description = *description;
        pending.add("messenger-channel-updated",
                    {{"group_id", channel.group_id.value_or(0)}, {"channel_id", channel.id}});
        return ActionResult::ok({{"channel", conversation_json(data, channel, ctx.user->id)}});
      });
}

ActionResult delete_channel(ActionContext& ctx) {
  return with_conversation(
      ctx, "channel_id", [&](StateData& data, StoredConversation& channel, PendingEvents& pending) {
        if (channel.type != "channel") return ActionResult::error(400, "Not a channel.");
        // The master holds the messages the group had before channels were enabled, and the
        // group's master_channel_id points to it, so it must outlive the other channels.
        if (channel.is_master) return ActionResult::error(400, "Cannot delete the master channel.");
        if (!can_manage(role_of(data, channel.id, ctx.user->id))) return insufficient_role();
        // Both ids are needed for the event, but `channel` is no longer valid after the removal.
        const std::int64_t id = channel.id;
        const std::int64_t group_id = channel.group_id.value_or(0);
        data.area<ConversationData>().remove(id);
        pending.add("messenger-channel-deleted", {{"group_id", group_id}, {"channel_id", id}});
        return ActionResult::ok();
      });
}

// Shortens registration for handlers that need nothing beyond the context. Those with an extra
// argument are wrapped in lambdas and registered directly.
void add(ActionRegistry& actions, const char* action, ActionResult (*handler)(ActionContext&)) {
  actions.add(kModule, action, {true, handler});
}

// A group's picture at the address its "avatar_url" names; an earlier
// picture's address or a group without one is not found.
RawResponse download_group_picture(ActionContext& ctx) {
  return ctx.state.with([&](StateData& data) {
    // Stored addresses have no leading slash but request paths do, so it is cut off before
    // comparing. The registered prefix starts with a slash, which guarantees there is a character
    // to skip.
    const std::string_view path = std::string_view(ctx.request.path).substr(1);
    const auto& pictures = data.area<ConversationAvatars>().pictures;
    for (const auto& c : data.area<ConversationData>().conversations) {
      // Compares with the current address only. A conversation without a picture has an empty
      // optional, which differs from every path, and an address from before the latest upload
      // matches nothing and ends in the 404.
      if (c.avatar_url != path) continue;
      const auto picture = pictures.find(c.id);
      if (picture == pictures.end()) break;
      // The type is read from the signature that PNG data begins with, so the header follows the
      // content even if the address ends differently. Anything else is sent as JPEG.
      const bool png = picture->second.starts_with("\x89PNG");
      return RawResponse{200, png ? "image/png" : "image/jpeg", picture->second, {}};
    }
    return RawResponse{404, "text/plain", "Not found", {}};
  });
}

}  // namespace
}  // namespace conversation_actions

// The names given here are what clients send as the action. Both listings share one function, and
// so do archive, pin and mute; the lambdas supply what differs.
void register_conversation_actions(ActionRegistry& actions) {
  using namespace conversation_actions;
  actions.add(kModule, "conversations",
              {true, [](ActionContext& ctx) { return list_conversations(ctx, false); }});
  actions.add(kModule, "archived_conversations",
              {true, [](ActionContext& ctx) { return list_conversations(ctx, true); }});
  add(actions, "conversation", conversation_detail);
  add(actions, "conversation_create", create_conversation);
  add(actions, "conversation_delete", delete_conversation);
  add(actions, "conversation_leave", leave_conversation);
  actions.add(kModule, "conversation_archive",
              {true, [](ActionContext& ctx) {
                 return change_own_view(ctx, "archived",
                                        [](MemberView& v, bool on) { v.archived = on; });
               }});
  actions.add(kModule, "conversation_pin",
              {true, [](ActionContext& ctx) {
                 return change_own_view(ctx, "pinned", [](MemberView& v, bool on) {
                   // Pinning stores the time and not a flag, so pinning again renews it, and
                   // unpinning clears it.
                   v.pinned_at = on ? std::optional<std::string>(server_time_now()) : std::nullopt;
                 });
               }});
  actions.add(kModule, "conversation_mute",
              {true, [](ActionContext& ctx) {
                 return change_own_view(ctx, "muted", [](MemberView& v, bool on) { v.muted = on; });
               }});
  add(actions, "conversation_avatar", conversation_avatar);
  add(actions, "participants", manage_participant);
  add(actions, "role_update", update_role);
  add(actions, "group_admin_transfer", transfer_admin);
  add(actions, "group_delete", delete_group);
  add(actions, "group_enable_channels", enable_channels);
  add(actions, "channel_create", create_channel);
  add(actions, "channel_update", update_channel);
  add(actions, "channel_delete", delete_channel);
}

void register_group_picture_downloads(PathRegistry& paths) {
  // Uses the same constant that conversation_avatar builds its addresses from; if the two
  // differed, uploaded pictures could not be fetched.
  paths.add_prefix("/" + std::string(kGroupPicturePrefix),
                   {true, conversation_actions::download_group_picture});
}

}  // namespace tavrin_test
