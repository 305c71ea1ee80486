// The message and thread actions: pages, pins, sending, threads, forwarding,
// edits, deletions, reactions, receipts, typing, read states and link previews.
// Every change is also pushed as the live event a real server sends.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/action_values.hpp"
#include "server/conversation_store.hpp"
#include "server/default_handlers.hpp"
#include "server/message_store.hpp"

namespace tavrin_test {
namespace message_actions {
namespace {

using nlohmann::json;

// The one module name register_message_actions passes along with each action name, so changing it
// moves all the handlers at once.
constexpr const char* kModule = "messenger-external";
// Page size for messages and thread_replies when the client gives no limit. A negative limit is
// not replaced by this default, because query_number returns a value for it.
constexpr std::int64_t kDefaultLimit = 50;

// A negative value is the client's to send; the server treats it as no bound.
std::optional<std::int64_t> query_number(const ActionContext& ctx, const char* key) {
  // Only the first character is tested, so "-7" and "-x" both become -1 and the size of the number
  // is lost. Callers must be ready for -1: page_json reads it as no bound for before_id, while a
  // conversation_id of -1 passes the check for a missing id and is then judged by is_participant.
  if (const auto text = ctx.param(key); text && !text->empty() && text->front() == '-') return -1;
  return query_int(ctx, key);
}

// These three refusals are shared so that the same failure gives the same status and text across
// handlers. Handlers that answer with other wording build their own error in place.
ActionResult invalid_conversation() { return ActionResult::error(400, "Invalid conversation."); }
ActionResult message_not_found() { return ActionResult::error(404, "Message not found."); }
ActionResult no_access() { return ActionResult::error(403, "No access."); }

// One page ending before `before_id` (or at the newest), ascending id.
json page_json(const std::vector<const StoredMessage*>& all, std::int64_t limit,
               std::optional<std::int64_t> before_id, StateData& data, const char* list_key) {
  // The page is cut from the tail of this list, so `all` must already be in ascending id order.
  // With ids 1 to 5, limit 2 and before_id 5, older holds 1, 2, 3, 4, first is 2, and the page is
  // 3, 4 with has_more 1. Asking again with before_id 3 gives 1, 2 and has_more 0.
  std::vector<const StoredMessage*> older;
  for (const auto* m : all)
    if (!before_id || *before_id < 0 || m->id < *before_id) older.push_back(m);
  // Clamped before the cast, since -1 as an unsigned size would be huge and return everything. A
  // limit of 0 or below therefore gives an empty page.
  const auto count = static_cast<std::size_t>(std::max<std::int64_t>(limit, 0));
  // The size is compared first because the subtraction is unsigned: 3 messages with a limit of 50
  // would wrap around instead of starting at 0.
  const std::size_t first = older.size() > count ? older.size() - count : 0;
  json list = json::array();
  for (std::size_t i = first; i < older.size(); ++i) {
    // Every third message travels in the server's looser forms.
    list.push_back(message_json(*older[i], data, older[i]->id % 3 == 0));
  }
  // has_more arrives as a number from this action.
  return {{list_key, list}, {"has_more", first > 0 ? 1 : 0}};
}

// ---- reading ----

ActionResult messages(ActionContext& ctx) {
  // Parameters are read before the state lock is taken, so a request without a conversation is
  // refused without touching the state.
  const auto conversation_id = query_number(ctx, "conversation_id");
  if (!conversation_id) return invalid_conversation();
  const auto limit = query_number(ctx, "limit").value_or(kDefaultLimit);
  const auto before_id = query_number(ctx, "before_id");
  return ctx.state.with([&](StateData& data) {
    if (!is_participant(data, *conversation_id, ctx.user->id)) return no_access();
    // The timeline holds pointers to stored messages, so the JSON has to be finished inside this
    // lambda, while the lock still keeps them valid.
    const auto all = data.area<MessageData>().timeline(*conversation_id);
    return ActionResult::ok(page_json(all, limit, before_id, data, "messages"));
  });
}

ActionResult pinned_messages(ActionContext& ctx) {
  const auto conversation_id = query_number(ctx, "conversation_id");
  if (!conversation_id) return invalid_conversation();
  return ctx.state.with([&](StateData& data) {
    if (!is_participant(data, *conversation_id, ctx.user->id)) return no_access();
    json list = json::array();
    // Goes through the messages of all conversations in stored order, so the list is not sorted by
    // the time of pinning. There is no paging: limit and before_id are not read here.
    for (const auto& m : data.area<MessageData>().messages) {
      if (m.conversation_id == *conversation_id && m.pinned_at && !m.deleted)
        list.push_back(message_json(m, data));
    }
    // has_more is the text "0" here, a number in messages and a boolean in thread_replies, so a
    // client has to accept all three forms.
    return ActionResult::ok({{"messages", list}, {"has_more", "0"}});
  });
}

ActionResult thread_replies(ActionContext& ctx) {
  const auto root_id = query_number(ctx, "message_id");
  if (!root_id) return ActionResult::error(400, "Invalid message ID.");
  const auto limit = query_number(ctx, "limit").value_or(kDefaultLimit);
  const auto before_id = query_number(ctx, "before_id");
  return ctx.state.with([&](StateData& data) {
    auto& store = data.area<MessageData>();
    // The root is looked up before membership can be checked, because only the message tells which
    // conversation it belongs to. An unknown id thus gives 404 and one in a foreign conversation
    // 403. A deleted root is still answered, unlike in thread_reply.
    const StoredMessage* root = store.find(*root_id);
    if (!root) return message_not_found();
    if (!is_participant(data, root->conversation_id, ctx.user->id)) return no_access();
    json answer = page_json(store.replies_of(root->id), limit, before_id, data, "replies");
    answer["root_message"] = message_json(*root, data);
    // Turns the number from page_json into a boolean, 1 into true and 0 into false. It must run
    // after page_json has filled the field.
    answer["has_more"] = answer["has_more"] == 1;
    return ActionResult::ok(answer);
  });
}

ActionResult read_status(ActionContext& ctx) {
  const auto conversation_id = query_number(ctx, "conversation_id");
  if (!conversation_id) return invalid_conversation();
  return ctx.state.with([&](StateData& data) {
    if (!is_participant(data, *conversation_id, ctx.user->id)) return no_access();
    auto& receipts = data.area<MessageData>().receipts;
    json statuses = json::array();
    for (auto user_id : participant_ids(data, *conversation_id)) {
      // The caller is left out, so a conversation with no other participant gives an empty list.
      if (user_id == ctx.user->id) continue;
      const User* user = data.find_user_by_id(user_id);
      // Uses find rather than [], so that asking for the status does not create empty receipts.
      const auto found = receipts.find({*conversation_id, user_id});
      // A participant who has no receipt yet is still listed, with both times as null.
      const ReceiptTimes times = found == receipts.end() ? ReceiptTimes{} : found->second;
      statuses.push_back(
          {{"user_id", std::to_string(user_id)},
           {"name", user ? user->display_name : std::string()},
           {"last_read_at", times.last_read_at ? json(*times.last_read_at) : json()},
           {"delivered_at", times.delivered_at ? json(*times.delivered_at) : json()}});
    }
    return ActionResult::ok({{"statuses", statuses}});
  });
}

ActionResult link_preview(ActionContext& ctx) {
  // No conversation is involved, so this handler makes no membership check.
  const auto url = ctx.param("url");
  if (!url || url->empty()) return ActionResult::error(400, "Invalid URL.");
  return ctx.state.with([&](StateData& data) {
    for (const auto& row : data.area<MessageData>().link_previews) {
      // The match is an exact string comparison and the first matching row wins, so a URL
      // differing by a trailing slash is not found. Nothing is fetched.
      if (row.url != *url) continue;
      // Absent texts are sent as explicit nulls, so the four keys are present in every preview.
      auto text = [](const std::optional<std::string>& v) { return v ? json(*v) : json(); };
      return ActionResult::ok({{"preview",
                                {{"url", row.url},
                                 {"title", text(row.title)},
                                 {"description", text(row.description)},
                                 {"image_url", text(row.image_url)}}}});
    }
    // An unknown URL is a success with a null preview, not an error.
    return ActionResult::ok({{"preview", nullptr}});
  });
}

// ---- writing ----

// Runs `change(data, pending)` under the state lock; the events it adds go out
// once the lock is released.
template <class Change>
ActionResult publish(ActionContext& ctx, Change&& change) {
  // Declared outside the lambda so the events outlive the lock. Their JSON is built while the lock
  // is held, so emit needs no stored message. A change that refuses must return before it adds an
  // event, because emit runs whatever the result is.
  PendingEvents pending;
  ActionResult result = ctx.state.with([&](StateData& data) { return change(data, pending); });
  pending.emit(ctx.events);
  return result;
}

// Reads mentions leniently and never fails the request for a wrong shape: a missing or non-array
// field gives an empty list, and entries that are not objects are dropped. From [7, {"user_id":
// 3}] one mention remains, with its type left at the default.
std::vector<StoredMention> mentions_from(const json& body) {
  std::vector<StoredMention> mentions;
  const auto it = body.find("mentions");
  if (it == body.end() || !it->is_array()) return mentions;
  for (const auto& entry : *it) {
    if (!entry.is_object()) continue;
    StoredMention mention;
    if (const auto user = entry.find("user_id"); user != entry.end())
      mention.user_id = int_value(*user);
    if (const auto type = entry.find("type"); type != entry.end() && type->is_string())
      mention.type = type->get<std::string>();
    mentions.push_back(mention);
  }
  return mentions;
}

ActionResult send(ActionContext& ctx) {
  const auto conversation_id = body_int(ctx, "conversation_id");
  const auto text = body_text(ctx, "body");
  if (!conversation_id) return invalid_conversation();
  if (!text || text->empty()) return ActionResult::error(400, "Message must not be empty.");
  return publish(ctx, [&](StateData& data, PendingEvents& pending) -> ActionResult {
    // Membership is checked inside the lock, together with the insertion, so it cannot change
    // between the two.
    if (!is_participant(data, *conversation_id, ctx.user->id))
      return ActionResult::error(403, "Cannot send message to this conversation.");
    auto& store = data.area<MessageData>();
    StoredMessage message{.conversation_id = *conversation_id,
                          .user_id = ctx.user->id,
                          .body = *text,
                          .created_at = server_time_now()};
    if (const auto reply_to = body_int(ctx, "reply_to_id")) {
      const StoredMessage* original = store.find(*reply_to);
      // A reply may only point into its own conversation. Returning here leaves nothing stored,
      // because add comes later.
      if (!original || original->conversation_id != *conversation_id) return message_not_found();
      message.reply_to_id = *reply_to;
    }
    message.mentions = mentions_from(ctx.body);
    // From here on use `stored`, since `message` has been moved from. The event and the answer
    // describe the same stored message in two different JSON forms.
    const StoredMessage& stored = store.add(std::move(message));
    pending.add("messenger-message", live_message_json(stored, data));
    return ActionResult::ok({{"message", message_json(stored, data)}});
  });
}

ActionResult thread_reply(ActionContext& ctx) {
  const auto root_id = body_int(ctx, "message_id");
  const auto text = body_text(ctx, "body");
  if (!root_id) return ActionResult::error(400, "Invalid message ID.");
  if (!text || text->empty()) return ActionResult::error(400, "Message must not be empty.");
  // Only a JSON true counts; 1 or "true" leaves the reply in the thread alone. The contains test
  // comes first so that [] is not applied to a missing key or to a body that is not an object.
  const bool to_channel =
      ctx.body.contains("also_send_to_channel") && ctx.body["also_send_to_channel"] == true;
  return publish(ctx, [&](StateData& data, PendingEvents& pending) -> ActionResult {
    auto& store = data.area<MessageData>();
    StoredMessage* root = store.find(*root_id);
    if (!root || root->deleted) return message_not_found();
    // A reply to a reply joins the same thread.
    if (root->thread_id && *root->thread_id != root->id) root = store.find(*root->thread_id);
    // The root is tested again because the jump to the thread's first message may have found
    // nothing. That case is answered as no access, not as not found.
    if (!root || !is_participant(data, root->conversation_id, ctx.user->id)) return no_access();
    // A thread's first message carries its own id as thread_id. If message 10 gets its first
    // reply, 10 is marked with thread 10 and the reply 12 gets thread 10 as well. Answering 12
    // later leads back to 10, so threads stay one level deep.
    root->thread_id = root->id;
    // Copied out so that nothing after store.add has to read through the root pointer.
    const std::int64_t thread = root->id;
    StoredMessage reply{.conversation_id = root->conversation_id,
                        .user_id = ctx.user->id,
                        .body = *text,
                        .created_at = server_time_now(),
                        .thread_id = thread,
                        .shown_in_channel = to_channel};
    const StoredMessage& stored = store.add(std::move(reply));
    pending.add("messenger-thread-reply", {{"conversation_id", stored.conversation_id},
                                           {"thread_id", thread},
                                           {"message_id", stored.id}});
    // The thread event goes out for each reply, but the ordinary message event only when the reply
    // is also shown in the channel.
    if (to_channel) pending.add("messenger-message", live_message_json(stored, data));
    return ActionResult::ok({{"message", message_json(stored, data)}});
  });
}

ActionResult forward(ActionContext& ctx) {
  const auto message_id = body_int(ctx, "message_id");
  const auto target = body_int(ctx, "conversation_id");
  if (!message_id) return ActionResult::error(400, "Invalid message ID.");
  if (!target) return ActionResult::error(400, "Invalid target conversation.");
  return publish(ctx, [&](StateData& data, PendingEvents& pending) -> ActionResult {
    auto& store = data.area<MessageData>();
    const StoredMessage* original = store.find(*message_id);
    if (!original || original->deleted) return message_not_found();
    // The user must belong to both conversations. The source is checked first, so a user outside
    // both gets the error about the source.
    if (!is_participant(data, original->conversation_id, ctx.user->id))
      return ActionResult::error(403, "Access denied to source message.");
    if (!is_participant(data, *target, ctx.user->id))
      return ActionResult::error(403, "Cannot forward to this conversation.");
    // Only type, body and attachments are taken over; the author becomes the forwarding user, and
    // mentions, reactions, pin and thread stay behind. forwarded_from names the message directly
    // copied: if 20 was forwarded from 10, forwarding 20 records 20.
    StoredMessage copy{.conversation_id = *target,
                       .user_id = ctx.user->id,
                       .type = original->type,
                       .body = original->body,
                       .created_at = server_time_now(),
                       .forwarded_from = original->id};
    copy.attachments = original->attachments;
    // Cleared before add, so the copy does not enter the store under the original's attachment
    // ids.
    for (auto& attachment : copy.attachments) attachment.id = 0;
    const StoredMessage& stored = store.add(std::move(copy));
    pending.add("messenger-message", live_message_json(stored, data));
    // The true asks for the looser form that page_json uses for every third message, here
    // regardless of the id.
    return ActionResult::ok({{"message", message_json(stored, data, true)}});
  });
}

// Finds the message and checks that the user may see it.
template <class Change>
ActionResult change_message(ActionContext& ctx, Change&& change) {
  const auto message_id = body_int(ctx, "message_id");
  if (!message_id) return ActionResult::error(400, "Invalid message ID.");
  return publish(ctx, [&](StateData& data, PendingEvents& pending) -> ActionResult {
    StoredMessage* message = data.area<MessageData>().find(*message_id);
    // Unknown, deleted and inaccessible messages give the same 404, so the answer does not tell
    // which it was. Handlers built on this can rely on a live message in a conversation of the
    // user, but must check authorship themselves.
    if (!message || message->deleted ||
        !is_participant(data, message->conversation_id, ctx.user->id))
      return message_not_found();
    return change(*message, pending);
  });
}

ActionResult edit(ActionContext& ctx) {
  const auto text = body_text(ctx, "body");
  if (!text || text->empty()) return ActionResult::error(400, "Message must not be empty.");
  return change_message(ctx, [&](StoredMessage& message, PendingEvents& pending) -> ActionResult {
    // Being a participant is not enough to edit; the author check comes before the type check, so
    // others get 403 for any type.
    if (message.user_id != ctx.user->id)
      return ActionResult::error(403, "You can only edit your own messages.");
    if (message.type != "text")
      return ActionResult::error(400, "Only text messages can be edited.");
    message.body = *text;
    message.edited_at = server_time_now();
    // The caption fields are constant because only messages of type text get this far.
    pending.add("messenger-message-edit", {{"conversation_id", message.conversation_id},
                                           {"message_id", message.id},
                                           {"user_id", ctx.user->id},
                                           {"body", message.body},
                                           {"caption", nullptr},
                                           {"caption_edit", false}});
    return ActionResult::ok({{"edited", "1"}, {"edited_at", *message.edited_at}});
  });
}

ActionResult delete_message(ActionContext& ctx) {
  return change_message(ctx, [&](StoredMessage& message, PendingEvents& pending) -> ActionResult {
    if (message.user_id != ctx.user->id)
      return ActionResult::error(403, "Message not found or no permission.");
    // The message is only marked, so its id still resolves, for instance as a thread's root. A
    // second deletion is answered with 404 by change_message.
    message.deleted = true;
    // The pin goes with the message, so both pin fields are cleared together as in pin_message.
    message.pinned_at.reset();
    message.pinned_by.reset();
    // The envelope of this action carries no data at all.
    pending.add("messenger-message-delete", {{"conversation_id", message.conversation_id},
                                             {"message_id", message.id},
                                             {"user_id", ctx.user->id}});
    return ActionResult::ok();
  });
}

ActionResult pin_message(ActionContext& ctx) {
  const auto action = body_text(ctx, "action");
  // A missing action equals neither word and is refused here too, which is what allows *action
  // below to be read without another test.
  if (action != "pin" && action != "unpin") return ActionResult::error(400, "Invalid action.");
  return change_message(ctx, [&](StoredMessage& message, PendingEvents& pending) -> ActionResult {
    // Any participant may pin or unpin, not just the author. Pinning again overwrites the time and
    // the person, and unpinning an unpinned message still succeeds and sends the event.
    if (*action == "pin") {
      message.pinned_at = server_time_now();
      message.pinned_by = ctx.user->id;
    } else {
      message.pinned_at.reset();
      message.pinned_by.reset();
    }
    pending.add("messenger-message-pin", {{"conversation_id", message.conversation_id},
                                          {"message_id", message.id},
                                          {"action", *action}});
    return ActionResult::ok({{"pinned", *action == "pin"}});
  });
}

ActionResult reaction(ActionContext& ctx) {
  const auto emoji = body_text(ctx, "emoji");
  const auto action = body_text(ctx, "action");
  if (!emoji || emoji->empty()) return ActionResult::error(400, "No emoji specified.");
  // The size is in bytes, not visible characters: eight emoji of four UTF-8 bytes each make 32 and
  // just pass.
  if (emoji->size() > 32) return ActionResult::error(400, "Emoji too long.");
  if (action != "add" && action != "remove") return ActionResult::error(400, "Invalid action.");
  return change_message(ctx, [&](StoredMessage& message, PendingEvents& pending) -> ActionResult {
    auto& reactions = message.reactions;
    // Keeps at most one entry per emoji, with its users collected inside it.
    auto it = std::find_if(reactions.begin(), reactions.end(),
                           [&](const StoredReaction& r) { return r.emoji == *emoji; });
    const std::int64_t me = ctx.user->id;
    if (*action == "add") {
      // The iterator is taken from insert because the old one pointed at the end and may no longer
      // be valid.
      if (it == reactions.end()) it = reactions.insert(reactions.end(), {*emoji, {}});
      // A user counts once per emoji, so repeating an add changes nothing in the list, though the
      // event is still sent.
      if (std::find(it->users.begin(), it->users.end(), me) == it->users.end())
        it->users.push_back(me);
    } else if (it != reactions.end()) {
      std::erase(it->users, me);
      // An emoji without users is removed altogether. With users 4 and 7, removing 7 leaves the
      // entry with 4, and removing 4 then erases it. Removing a reaction that is not there
      // succeeds quietly.
      if (it->users.empty()) reactions.erase(it);
    }
    // Answered with an empty list as data: the client ignores it.
    pending.add("messenger-reaction", {{"conversation_id", message.conversation_id},
                                       {"message_id", message.id},
                                       {"user_id", me},
                                       {"user_name", ctx.user->display_name},
                                       {"emoji", *emoji},
                                       {"action", *action}});
    return ActionResult::ok(json::array());
  });
}

// mark_read and mark_delivered: the time goes into the receipts and out as an event.
template <class Field>
ActionResult receipt(ActionContext& ctx, Field field, const char* event_type,
                     const char* time_key) {
  const auto conversation_id = body_int(ctx, "conversation_id");
  if (!conversation_id) return invalid_conversation();
  return publish(ctx, [&](StateData& data, PendingEvents& pending) -> ActionResult {
    if (!is_participant(data, *conversation_id, ctx.user->id)) return no_access();
    // Taken once so that the stored receipt and the event carry the same time.
    const std::string now = server_time_now();
    // The member pointer picks which of the two times is set. [] creates the receipt on first use,
    // and the other time is left as it was. The receipt covers the whole conversation, not a
    // single message.
    data.area<MessageData>().receipts[{*conversation_id, ctx.user->id}].*field = now;
    pending.add(
        event_type,
        {{"conversation_id", *conversation_id}, {"user_id", ctx.user->id}, {time_key, now}});
    return ActionResult::ok({{"success", "1"}});
  });
}

ActionResult typing(ActionContext& ctx) {
  const auto conversation_id = body_int(ctx, "conversation_id");
  if (!conversation_id) return invalid_conversation();
  return publish(ctx, [&](StateData& data, PendingEvents& pending) -> ActionResult {
    if (!is_participant(data, *conversation_id, ctx.user->id)) return no_access();
    // Each call appends an entry, so repeated typing by one user leaves several and does not
    // replace the last.
    data.area<MessageData>().typing.push_back({*conversation_id, ctx.user->id, server_time_now()});
    pending.add("messenger-typing", {{"conversation_id", *conversation_id},
                                     {"user_id", ctx.user->id},
                                     {"user_name", ctx.user->display_name}});
    // Answers with null as data, whereas delete_message calls ok without an argument.
    return ActionResult::ok(nullptr);
  });
}

}  // namespace
}  // namespace message_actions

void register_message_actions(ActionRegistry& actions) {
  using namespace message_actions;
  // Takes a plain function pointer, so a lambda passed here must not capture anything.
  const auto add = [&](const char* action, ActionResult (*handler)(ActionContext&)) {
    // Apart from link_preview, the handlers read ctx.user without a null check, so they count on a
    // user being set before they run.
    actions.add(kModule, action, {true, handler});
  };
  add("messages", messages);
  add("pinned_messages", pinned_messages);
  add("thread_replies", thread_replies);
  add("read_status", read_status);
  add("link_preview", link_preview);
  add("send", send);
  add("thread_reply", thread_reply);
  add("forward", forward);
  add("edit", edit);
  add("delete", delete_message);
  add("pin_message", pin_message);
  add("reaction", reaction);
  // The lambda binds the field, the event name and the time key, which must name the same receipt
  // time; mark_delivered does the same for the other one.
  add("mark_read", [](ActionContext& ctx) {
    return receipt(ctx, &ReceiptTimes::last_read_at, "messenger-read", "last_read_at");
  });
  add("mark_delivered", [](ActionContext& ctx) {
    return receipt(ctx, &ReceiptTimes::delivered_at, "messenger-delivered", "delivered_at");
  });
  add("typing", typing);
}

}  // namespace tavrin_test
