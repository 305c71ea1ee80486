// Search, user lists, blocking, the activity feed and scheduled messages.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "server/action_values.hpp"
#include "server/activity_store.hpp"
#include "server/conversation_store.hpp"
#include "server/default_handlers.hpp"
#include "server/message_store.hpp"
#include "server/schedule_delivery.hpp"

namespace tavrin_test {
namespace activity_actions {
namespace {

using nlohmann::json;

constexpr const char* kModule = "messenger-external";
constexpr std::int64_t kDefaultLimit = 20;
// A year ahead at most, as the real server allows.
constexpr std::int64_t kLongestSchedule = 366LL * 24 * 3600;

// Folds single bytes, so in the default C locale the bytes of a UTF-8 letter such as "Ä" stay as
// they are. The lambda takes unsigned char because std::tolower is undefined for negative char
// values.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

ActionResult search(ActionContext& ctx) {
  const std::string query = ctx.param("query").value_or("");
  if (query.size() < 2)
    return ActionResult::error(400, "Search term too short (min. 2 characters).");
  const std::int64_t limit = query_int(ctx, "limit").value_or(kDefaultLimit);
  const std::string needle = lower(query);
  return ctx.state.with([&](StateData& data) {
    json results = json::array();
    const auto& messages = data.area<MessageData>().messages;
    // Newest first, as the server ranks equal hits.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
      // Checked before each message, so a limit of zero or less gives an empty list.
      if (static_cast<std::int64_t>(results.size()) >= limit) break;
      const StoredMessage& m = *it;
      // Membership is tested before the text is compared, so messages from conversations the user
      // is not part of cannot show up as hits.
      if (m.deleted || !is_participant(data, m.conversation_id, ctx.user->id)) continue;
      const std::string body = lower(m.body);
      // The byte offset of the first match becomes the relevance below: a hit at 0 scores 1.0, at
      // 1 scores 0.5 and at 3 scores 0.25.
      const auto hit = body.find(needle);
      if (hit == std::string::npos) continue;
      // Either lookup can come back null. The hit is still sent, with type "direct" and a null
      // name, or with an empty user_name.
      const auto* c = data.area<ConversationData>().find(m.conversation_id);
      const User* author = data.find_user_by_id(m.user_id);
      // Taken from the number of hits so far, so the second, fourth and later even hits carry id
      // and relevance as strings. An answer with two hits holds both forms.
      const bool lenient = results.size() % 2 == 1;
      results.push_back(
          {{"id", lenient ? json(std::to_string(m.id)) : json(m.id)},
           {"conversation_id", m.conversation_id},
           {"user_id", m.user_id},
           {"user_name", author ? author->display_name : std::string()},
           {"body", m.body},
           {"created_at", m.created_at},
           {"conv_type", c ? c->type : std::string("direct")},
           {"conv_name", c && c->name ? json(*c->name) : json()},
           // Earlier hits rank higher; sent as text now and then, like the server.
           {"relevance", lenient ? json(std::to_string(1.0 / (1.0 + static_cast<double>(hit))))
                                 : json(1.0 / (1.0 + static_cast<double>(hit)))}});
    }
    return ActionResult::ok({{"results", results}, {"query", query}});
  });
}

ActionResult online_users(ActionContext& ctx) {
  return ctx.state.with([&](StateData& data) {
    json users = json::array();
    for (auto id : users_online(data)) {
      const User* user = data.find_user_by_id(id);
      // An online id without a stored user is left out. The ids of this list go out as strings
      // throughout.
      if (user) users.push_back({{"user_id", std::to_string(id)}, {"name", user->display_name}});
    }
    return ActionResult::ok({{"users", users}});
  });
}

ActionResult users(ActionContext& ctx) {
  // An absent parameter compares unequal to "1", so the caller is listed unless the query says
  // exactly 1.
  const bool exclude_self = ctx.param("exclude_self") == "1";
  return ctx.state.with([&](StateData& data) {
    json list = json::array();
    for (const auto& user : data.users)
      if (!exclude_self || user.id != ctx.user->id) list.push_back(user_json(user));
    return ActionResult::ok({{"users", list}});
  });
}

ActionResult blocked_users(ActionContext& ctx) {
  return ctx.state.with([&](StateData& data) {
    json list = json::array();
    // The set holds the pairs of all users. Only those with the caller as blocker are listed, so
    // nobody learns here who has blocked them.
    for (const auto& [blocker, blocked] : data.area<ActivityData>().blocked) {
      if (blocker != ctx.user->id) continue;
      if (const User* user = data.find_user_by_id(blocked)) list.push_back(user_json(*user));
    }
    return ActionResult::ok({{"users", list}});
  });
}

ActionResult block_user(ActionContext& ctx) {
  const auto user_id = body_int(ctx, "user_id");
  const std::string action = body_text(ctx, "action").value_or("block");
  return ctx.state.with([&](StateData& data) {
    // Tests the optional before it is dereferenced. A missing id and an unknown one get the same
    // 404.
    if (!user_id || !data.find_user_by_id(*user_id))
      return ActionResult::error(404, "User not found.");
    if (*user_id == ctx.user->id) return ActionResult::error(400, "Cannot block yourself.");
    auto& blocked = data.area<ActivityData>().blocked;
    if (action == "unblock") {
      // Erasing an absent pair changes nothing and still answers ok, and the set keeps a repeated
      // block once, so both requests can be sent again without harm.
      blocked.erase({ctx.user->id, *user_id});
      return ActionResult::ok();
    }
    if (action != "block") return ActionResult::error(400, "Nothing to update.");
    blocked.insert({ctx.user->id, *user_id});
    return ActionResult::ok({{"blocked", true}});
  });
}

// Pages backwards by id. With own entries 1 to 50 and the default limit, the first page holds 50
// to 31; before_id 31 then gives 30 to 11, and before_id 11 gives 10 to 1 with has_more "0". This
// relies on the stored vector being in ascending id order.
ActionResult activity(ActionContext& ctx) {
  // Without the lower bound of 0, a negative limit would make has_more true even for an empty
  // feed, since 0 > -5.
  const std::int64_t limit =
      std::max<std::int64_t>(query_int(ctx, "limit").value_or(kDefaultLimit), 0);
  const auto before_id = query_int(ctx, "before_id");
  const auto filter = ctx.param("filter");
  return ctx.state.with([&](StateData& data) {
    auto& store = data.area<ActivityData>();
    // Pointers into the stored vector. They stay valid because the lock is held and nothing is
    // added before the page is built.
    std::vector<const StoredActivity*> matching;
    for (auto it = store.activities.rbegin(); it != store.activities.rend(); ++it) {
      if (it->user_id != ctx.user->id) continue;
      if (before_id && it->id >= *before_id) continue;
      if (filter && !filter->empty() && *filter != "all") {
        // "unread" looks at read_at; another value has to equal the entry's type, so an unknown
        // type gives an empty page.
        if (*filter == "unread" ? it->read_at.has_value() : it->type != *filter) continue;
      }
      matching.push_back(&*it);
    }
    json page = json::array();
    for (std::size_t i = 0; i < matching.size() && static_cast<std::int64_t>(i) < limit; ++i)
      page.push_back(activity_json(data, *matching[i], i % 2 == 1));
    // All matches were collected, not just one page, so comparing their number with the limit
    // tells whether older ones remain.
    const bool more = static_cast<std::int64_t>(matching.size()) > limit;
    // The unread count covers the user's whole feed and ignores filter and before_id.
    return ActionResult::ok({{"activities", page},
                             {"has_more", more ? json(1) : json("0")},
                             {"unread_count", std::to_string(store.unread_count(ctx.user->id))}});
  });
}

ActionResult mark_activity_read(ActionContext& ctx) {
  const bool all = body_flag(ctx, "mark_all").value_or(false);
  const auto activity_id = body_int(ctx, "activity_id");
  return ctx.state.with([&](StateData& data) {
    auto& store = data.area<ActivityData>();
    // Also guards the dereference of activity_id in the loop, which is reached only when mark_all
    // is not set.
    if (!all && !activity_id) return ActionResult::error(400, "Nothing to update.");
    const std::string now = server_time_now();
    for (auto& a : store.activities) {
      // Entries already read keep their first read time. Another user's entry is skipped as well,
      // so its id changes nothing and the answer is still ok.
      if (a.user_id != ctx.user->id || a.read_at) continue;
      if (all || a.id == *activity_id) a.read_at = now;
    }
    return ActionResult::ok({{"unread_count", store.unread_count(ctx.user->id)}});
  });
}

ActionResult scheduled_messages(ActionContext& ctx) {
  const auto conversation_id = query_int(ctx, "conversation_id");
  return ctx.state.with([&](StateData& data) {
    json list = json::array();
    for (const auto& entry : data.area<ActivityData>().scheduled) {
      // Only canceled entries disappear from the list; sent and failed ones stay visible with
      // their status.
      if (entry.user_id != ctx.user->id || entry.status == "canceled") continue;
      if (conversation_id && entry.conversation_id != *conversation_id) continue;
      list.push_back(scheduled_json(entry, list.size() % 2 == 1));
    }
    return ActionResult::ok({{"scheduled", list}});
  });
}

// Judged by the schedule clock, which tests move instead of waiting.
std::optional<ActionResult> check_time(StateData& data, std::int64_t scheduled_at) {
  // An empty result means the time is acceptable; otherwise the caller returns the error as it is.
  const std::int64_t now = schedule_now(data);
  if (scheduled_at <= now) return ActionResult::error(400, "scheduled_at must be in the future.");
  // The upper bound is inclusive: exactly 31622400 seconds (366 days) ahead passes, one second
  // more does not. The lower bound is strict, so a time equal to now is refused.
  if (scheduled_at > now + kLongestSchedule)
    return ActionResult::error(400, "scheduled_at is too far in the future.");
  return std::nullopt;
}

// An absent member or one of another type becomes an empty array, so callers can loop over the
// result and store it without checking its type.
json list_member(const ActionContext& ctx, const char* key) {
  if (!ctx.body.is_object()) return json::array();
  const auto it = ctx.body.find(key);
  return it != ctx.body.end() && it->is_array() ? *it : json::array();
}

// The first failing check decides the answer: time, content, attachments, then membership. A past
// time for a foreign conversation therefore gives 400 and not 403. Nothing is stored until all
// checks pass.
ActionResult schedule_create(ActionContext& ctx) {
  const auto conversation_id = body_int(ctx, "conversation_id");
  const auto scheduled_at = body_int(ctx, "scheduled_at");
  const std::string body = body_text(ctx, "body").value_or("");
  const json attachments = list_member(ctx, "attachments");
  if (!scheduled_at) return ActionResult::error(400, "scheduled_at must be in the future.");
  return ctx.state.with([&](StateData& data) {
    if (auto refused = check_time(data, *scheduled_at)) return *refused;
    if (body.empty() && attachments.empty())
      return ActionResult::error(400, "Message must not be empty.");
    if (body.size() > 10000) return ActionResult::error(400, "Message too long (max 10000 chars).");
    // Only filename is required here. The other members are kept as sent, and scheduled_json fills
    // the gaps when the entry is shown.
    for (const auto& staged : attachments)
      if (!staged.is_object() || !staged.contains("filename") || !staged["filename"].is_string())
        return ActionResult::error(400, "Invalid or unknown attachment.");
    if (!conversation_id || !is_participant(data, *conversation_id, ctx.user->id))
      return ActionResult::error(403, "Cannot schedule a message to this conversation.");
    // The reference points into the stored vector and is good only until the next entry is added,
    // so it is used right away under the same lock.
    auto& entry =
        data.area<ActivityData>().add_scheduled({.conversation_id = *conversation_id,
                                                 .user_id = ctx.user->id,
                                                 .type = attachments.empty() ? "text" : "file",
                                                 .body = body,
                                                 .reply_to_id = body_int(ctx, "reply_to_id"),
                                                 .mentions = list_member(ctx, "mentions"),
                                                 .attachments = attachments,
                                                 .scheduled_at = *scheduled_at});
    return ActionResult::ok({{"scheduled", scheduled_json(entry, false)}});
  });
}

ActionResult schedule_update(ActionContext& ctx) {
  const auto id = body_int(ctx, "schedule_id");
  const auto scheduled_at = body_int(ctx, "scheduled_at");
  const auto body = body_text(ctx, "body");
  return ctx.state.with([&](StateData& data) {
    // The time is judged before the entry is looked up, so a bad time gives 400 even for an
    // unknown id.
    if (scheduled_at)
      if (auto refused = check_time(data, *scheduled_at)) return *refused;
    // A missing id ends up as a null entry. Unknown ids and entries of other users share one 404,
    // so the answer does not reveal that a foreign entry exists.
    StoredScheduled* entry = id ? data.area<ActivityData>().find_scheduled(*id) : nullptr;
    if (!entry || entry->user_id != ctx.user->id)
      return ActionResult::error(404, "Scheduled message not found.");
    if (entry->status != "pending")
      return ActionResult::error(400, "Only pending scheduled messages can be edited.");
    // A field that was not sent keeps its stored value. All checks lie above the first write, so a
    // refused edit changes nothing.
    if (scheduled_at) entry->scheduled_at = *scheduled_at;
    if (body) entry->body = *body;
    return ActionResult::ok({{"scheduled", scheduled_json(*entry, true)}});
  });
}

ActionResult schedule_cancel(ActionContext& ctx) {
  const auto id = body_int(ctx, "schedule_id");
  return ctx.state.with([&](StateData& data) {
    StoredScheduled* entry = id ? data.area<ActivityData>().find_scheduled(*id) : nullptr;
    if (!entry || entry->user_id != ctx.user->id)
      return ActionResult::error(404, "Scheduled message not found.");
    // Cancelling twice is no error: the answer only says nothing changed.
    if (entry->status == "canceled") return ActionResult::ok({{"canceled", "0"}});
    if (entry->status != "pending")
      return ActionResult::error(400, "This scheduled message can no longer be canceled.");
    // The entry stays stored and only changes its status. That lets a second cancel be told from
    // an unknown id, while scheduled_messages hides it.
    entry->status = "canceled";
    return ActionResult::ok({{"canceled", true}});
  });
}

// Registers each action with needs_auth set. The handlers dereference ctx.user without a null
// test, so they count on a signed-in user.
void add(ActionRegistry& actions, const char* action, ActionResult (*handler)(ActionContext&)) {
  actions.add(kModule, action, {true, handler});
}

}  // namespace
}  // namespace activity_actions

void register_activity_actions(ActionRegistry& actions) {
  using namespace activity_actions;
  add(actions, "search", search);
  add(actions, "online_users", online_users);
  add(actions, "users", users);
  add(actions, "blocked_users", blocked_users);
  add(actions, "block_user", block_user);
  add(actions, "activity", activity);
  add(actions, "activity_mark_read", mark_activity_read);
  add(actions, "scheduled_messages", scheduled_messages);
  add(actions, "schedule_create", schedule_create);
  add(actions, "schedule_update", schedule_update);
  add(actions, "schedule_cancel", schedule_cancel);
}

}  // namespace tavrin_test
