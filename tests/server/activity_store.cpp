/*
 * Keeps the activity feed, scheduled messages and block pairs, and turns the entries into the JSON
 * that the actions and live events send. Ids come from counters that only go up, so both vectors
 * stay in ascending order, which paging through the feed relies on. Names, messages and
 * conversations are looked up when the JSON is built, so an answer shows their present state. The
 * macros near the end name the members handed to the state codec; the two members about online
 * users are not among them.
 */
#include "server/activity_store.hpp"

#include <algorithm>

#include "server/conversation_store.hpp"
#include "server/json_values.hpp"
#include "server/message_store.hpp"
#include "server/state_codec.hpp"

namespace tavrin_test {
namespace {

using nlohmann::json;

// Goes through find because operator[] on a const json object is undefined for an absent key.
json member_or_null(const json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? json() : *it;
}

// A staged attachment in the form of a sent message's attachment.
json sent_form(const json& staged, std::int64_t position) {
  // The id is only the place in the list, counted from 1 by scheduled_json. The waveform is read
  // from the staged member waveform_b64, and both URLs are null.
  json out = {{"id", position},
              {"filename", member_or_null(staged, "filename")},
              {"original_name", member_or_null(staged, "original_name")},
              {"thumb_filename", member_or_null(staged, "thumb_filename")},
              {"mime_type", member_or_null(staged, "mime_type")},
              {"size", member_or_null(staged, "size")},
              {"width", member_or_null(staged, "width")},
              {"height", member_or_null(staged, "height")},
              {"waveform", member_or_null(staged, "waveform_b64")},
              {"file_url", nullptr},
              {"thumb_url", nullptr},
              {"caption", member_or_null(staged, "caption")}};
  // Absent texts travel as empty strings, as the server writes them.
  for (const char* key : {"filename", "original_name", "mime_type"})
    if (out[key].is_null()) out[key] = "";
  // Size falls back to 0, while an absent width, height, waveform or caption stays null.
  if (out["size"].is_null()) out["size"] = 0;
  return out;
}

}  // namespace

// An id passed in is overwritten, but a given created_at is kept, so entries can be stored with a
// past time. The returned reference points into the vector and may dangle after the next add.
StoredActivity& ActivityData::add_activity(StoredActivity activity) {
  activity.id = next_activity_id++;
  if (activity.created_at.empty()) activity.created_at = server_time_now();
  activities.push_back(std::move(activity));
  return activities.back();
}

StoredScheduled& ActivityData::add_scheduled(StoredScheduled entry) {
  entry.id = next_scheduled_id++;
  if (entry.created_at.empty()) entry.created_at = server_time_now();
  scheduled.push_back(std::move(entry));
  return scheduled.back();
}

// Does not look at the owner, so callers must compare user_id themselves. The pointer lasts only
// until the next add_scheduled.
StoredScheduled* ActivityData::find_scheduled(std::int64_t id) {
  for (auto& entry : scheduled)
    if (entry.id == id) return &entry;
  return nullptr;
}

// Counted anew on each call, so marking entries as read needs no second counter kept in step.
std::int64_t ActivityData::unread_count(std::int64_t user_id) const {
  return std::count_if(activities.begin(), activities.end(),
                       [&](const StoredActivity& a) { return a.user_id == user_id && !a.read_at; });
}

// Blocking has a direction: the pair {1, 2} means that 1 blocks 2 and says nothing about {2, 1}.
bool is_blocked(StateData& data, std::int64_t blocker, std::int64_t blocked) {
  return data.area<ActivityData>().blocked.count({blocker, blocked}) > 0;
}

json activity_json(StateData& data, const StoredActivity& activity, bool lenient) {
  const User* actor = data.find_user_by_id(activity.actor_id);
  const StoredMessage* message = data.area<MessageData>().find(activity.message_id);
  // All three start as null and stay so when the conversation is not found.
  json conv_type, conv_name, channel_name;
  if (const auto* c = data.area<ConversationData>().find(activity.conversation_id)) {
    conv_type = c->type;
    if (c->type == "channel") {
      // For a channel the two names split up: channel_name is its own name and conv_name that of
      // its group, or null without a group.
      channel_name = c->name ? json(*c->name) : json();
      const auto* group = c->group_id ? data.area<ConversationData>().find(*c->group_id) : nullptr;
      conv_name = group && group->name ? json(*group->name) : json();
    } else if (c->type == "direct") {
      // A direct chat is named after the feed owner's partner.
      for (const auto& member : c->members)
        if (member.user_id != activity.user_id)
          if (const User* partner = data.find_user_by_id(member.user_id))
            conv_name = partner->display_name;
    } else {
      conv_name = c->name ? json(*c->name) : json();
    }
  }
  // A deleted message loses its body here but keeps its created_at. An unknown actor gets an empty
  // name.
  return {{"id", number_json(activity.id, lenient)},
          {"type", activity.type},
          {"actor_id", number_json(activity.actor_id, lenient)},
          {"actor_name", actor ? actor->display_name : std::string()},
          {"actor_avatar", actor && actor->avatar ? json(*actor->avatar) : json()},
          {"message_id", number_json(activity.message_id, lenient)},
          {"message_body", message && !message->deleted ? json(message->body) : json()},
          {"message_created_at", message ? json(message->created_at) : json()},
          {"conversation_id", number_json(activity.conversation_id, lenient)},
          {"conv_type", conv_type},
          {"conv_name", conv_name},
          {"channel_name", channel_name},
          {"read_at", activity.read_at ? json(*activity.read_at) : json()},
          {"created_at", activity.created_at}};
}

// Ids are plain numbers here, with no lenient form, and an unknown actor's name is null where
// activity_json writes an empty string.
json live_activity_json(StateData& data, const StoredActivity& activity) {
  const User* actor = data.find_user_by_id(activity.actor_id);
  return {{"activity_type", activity.type},
          {"actor_id", activity.actor_id},
          {"actor_name", actor ? json(actor->display_name) : json()},
          {"message_id", activity.message_id},
          {"conversation_id", activity.conversation_id}};
}

// The lenient flag reaches id, conversation_id, reply_to_id and scheduled_at; user_id and
// sent_message_id stay numbers either way.
json scheduled_json(const StoredScheduled& entry, bool lenient) {
  json attachments = json::array();
  std::int64_t position = 1;
  for (const auto& staged : entry.attachments) attachments.push_back(sent_form(staged, position++));
  return {{"id", number_json(entry.id, lenient)},
          {"conversation_id", number_json(entry.conversation_id, lenient)},
          {"user_id", entry.user_id},
          {"type", entry.type},
          {"body", entry.body},
          {"reply_to_id", entry.reply_to_id ? number_json(*entry.reply_to_id, lenient) : json()},
          // The server writes an empty mention list as null.
          {"mentions", entry.mentions.empty() ? json() : entry.mentions},
          {"attachments", attachments},
          {"scheduled_at", number_json(entry.scheduled_at, lenient)},
          {"status", entry.status},
          {"sent_message_id", entry.sent_message_id ? json(*entry.sent_message_id) : json()},
          {"created_at", entry.created_at}};
}

// The macro sees only the members named here, so a new member of the struct has to be added to the
// list as well.
TAVRIN_STATE_FIELDS(StoredActivity, id, user_id, type, actor_id, message_id, conversation_id,
                    read_at, created_at)
TAVRIN_STATE_FIELDS(StoredScheduled, id, conversation_id, user_id, type, body, reply_to_id,
                    mentions, attachments, scheduled_at, status, sent_message_id, created_at)
// Who is online follows the connections of one server run.
TAVRIN_STATE_AREA(ActivityData, activities, next_activity_id, scheduled, next_scheduled_id, blocked)

std::set<std::int64_t> users_online(StateData& data) {
  auto& activity = data.area<ActivityData>();
  // Works on a copy, so adding the connected users does not change the set that tests fill. A user
  // in both sources appears once, and a connection count of 0 does not make anyone online.
  std::set<std::int64_t> online = activity.online_user_ids;
  for (const auto& [user_id, connections] : activity.live_connections)
    if (connections > 0) online.insert(user_id);
  return online;
}

}  // namespace tavrin_test
