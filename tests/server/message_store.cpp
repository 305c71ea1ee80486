/*
 * Keeps the test server's messages sorted by id and writes them as JSON, either as full messages
 * or as the smaller live event. Adding a message hands out ids and keeps the order that the binary
 * search relies on, while timelines and threads are picked from the same list by scanning it.
 * Names, quoted originals and thread summaries are looked up when the JSON is built, so they show
 * the present state. Pointers and references to stored messages hold only until the next one is
 * added. The macros at the end name the fields handed to the state codec.
 */
#include "server/message_store.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <set>

#include "server/json_values.hpp"
#include "server/state_codec.hpp"

namespace tavrin_test {
namespace {

using nlohmann::json;

// An unknown id gives a fixed placeholder name, so a message can be written out even when its
// sender is not among the users.
std::string user_name(StateData& data, std::int64_t user_id) {
  const User* user = data.find_user_by_id(user_id);
  return user ? user->display_name : std::string("Unbekannt");
}

// The URLs are derived from the stored names: "a.jpg" is served as "/files/a.jpg", its preview
// image from "/files/thumbs/". Without a preview image both thumb fields are null.
json attachment_json(const StoredAttachment& a, bool lenient) {
  json out = {
      {"id", number_json(a.id, lenient)},
      {"filename", a.filename},
      {"original_name", a.original_name},
      {"thumb_filename", optional_json(a.thumb_filename)},
      {"mime_type", a.mime_type},
      {"size", number_json(a.size, lenient)},
      {"width", optional_json(a.width)},
      {"height", optional_json(a.height)},
      {"duration", optional_json(a.duration)},
      {"waveform", optional_json(a.waveform)},
      {"file_url", "/files/" + a.filename},
      {"thumb_url", a.thumb_filename ? json("/files/thumbs/" + *a.thumb_filename) : json(nullptr)},
      {"caption", optional_json(a.caption)}};
  // Overwrites the number set above, so a 4032 by 3024 picture has the height "3024" as text
  // beside a numeric width. An unset height stays null.
  if (lenient && a.height) out["height"] = std::to_string(*a.height);
  return out;
}

json reactions_json(const StoredMessage& m, StateData& data, bool lenient) {
  json list = json::array();
  for (const auto& r : m.reactions) {
    json users = json::array();
    // The server lists reacting users either as identifiers or as small objects.
    for (auto id : r.users) {
      // User 7 appears as the plain number 7, or in the lenient form as an object with the id "7"
      // and the display name.
      users.push_back(lenient ? json{{"id", std::to_string(id)}, {"name", user_name(data, id)}}
                              : json(id));
    }
    list.push_back({{"emoji", r.emoji}, {"users", users}});
  }
  return list;
}

// Goes by the replies found in the store, not by the root's own thread_id. Without replies the
// fields are left out altogether rather than sent as null or 0.
void add_thread_summary(json& out, const StoredMessage& root, StateData& data, bool lenient) {
  const auto replies = data.area<MessageData>().replies_of(root.id);
  if (replies.empty()) return;
  out["thread_id"] = root.id;
  out["thread_reply_count"] = number_json(static_cast<std::int64_t>(replies.size()), lenient);
  // Replies come in id order, so this is the one with the highest id. It is also the latest as
  // long as replies are added in order of time.
  out["thread_last_reply_at"] = replies.back()->created_at;
  json participants = json::array();
  std::set<std::int64_t> seen;
  for (const auto* reply : replies) {
    // Skips users already listed, so replies from users 1, 2 and 1 give the participants 1 and 2,
    // in the order of their first reply.
    if (!seen.insert(reply->user_id).second) continue;
    participants.push_back(
        {{"user_id", reply->user_id}, {"name", user_name(data, reply->user_id)}});
  }
  out["thread_participants"] = participants;
}

}  // namespace

StoredMessage* MessageData::find(std::int64_t id) {
  // A binary search, so ids must stay ascending and must not be changed on stored messages.
  auto it = std::lower_bound(messages.begin(), messages.end(), id,
                             [](const StoredMessage& m, std::int64_t key) { return m.id < key; });
  // The search stops at the first id that is not smaller: with ids 1 and 3, looking for 2 lands on
  // 3, hence the test for equality.
  return it != messages.end() && it->id == id ? &*it : nullptr;
}

StoredMessage& MessageData::add(StoredMessage message) {
  // An id of 0 means not numbered yet; a given id is kept.
  if (message.id == 0) message.id = next_message_id;
  // Keeps the counter above the ids added so far. With the counter at 4, adding id 10 moves it to
  // 11, while adding id 2 leaves it at 4.
  next_message_id = std::max(next_message_id, message.id + 1);
  for (auto& attachment : message.attachments) {
    // Attachment ids come from one counter for the whole store, so they do not start again with
    // each message.
    if (attachment.id == 0) attachment.id = next_attachment_id;
    next_attachment_id = std::max(next_attachment_id, attachment.id + 1);
  }
  // A newly numbered message lands at the end, one with a lower given id in between. A repeated id
  // goes behind the existing message, and find() goes on returning the earlier one.
  auto at = std::upper_bound(messages.begin(), messages.end(), message.id,
                             [](std::int64_t key, const StoredMessage& m) { return key < m.id; });
  return *messages.insert(at, std::move(message));
}

// Deleted messages stay in the result, since message_json() shows them as emptied entries.
std::vector<const StoredMessage*> MessageData::timeline(std::int64_t conversation_id) const {
  std::vector<const StoredMessage*> out;
  for (const auto& m : messages)
    if (m.conversation_id == conversation_id && m.shown_in_channel) out.push_back(&m);
  return out;
}

std::vector<const StoredMessage*> MessageData::replies_of(std::int64_t root_id) const {
  std::vector<const StoredMessage*> out;
  for (const auto& m : messages)
    if (m.thread_id == root_id && m.id != root_id) out.push_back(&m);
  return out;
}

// The three rows differ in what they hold: one lacks an image, one is complete and one has only a
// title.
std::vector<LinkPreviewRow> MessageData::default_link_previews() {
  return {
      {"https://example.org/", "Example Domain",
       "This domain is for use in illustrative examples in documents.", std::nullopt},
      {"https://tavrin.example/blog/release", "Tavrin 2.0 ist da",
       "Threads, Reaktionen und Sprachnachrichten – alles, was neu ist.",
       "https://tavrin.example/img/release.png"},
      {"https://wetter.example/berlin", "Wetter Berlin", std::nullopt, std::nullopt},
  };
}

std::string server_time(std::time_t when) {
  std::tm utc{};
  // Fills the local struct, whereas gmtime() would use a buffer shared between threads.
  gmtime_r(&when, &utc);
  // The text takes 19 characters and a terminator for years of four digits.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
  return text;
}

std::string server_time_now() {
  return server_time(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
}

// Optional columns such as edited_at are always present and null when unset. The quoted reply, the
// forwarded original, mentions and thread fields appear only when they apply.
json message_json(const StoredMessage& m, StateData& data, bool lenient) {
  auto& store = data.area<MessageData>();
  json out = {{"id", number_json(m.id, lenient)},
              {"conversation_id", number_json(m.conversation_id, lenient)},
              {"user_id", m.user_id},
              {"user_name", user_name(data, m.user_id)},
              {"type", m.type},
              {"body", m.deleted ? std::string() : m.body},
              {"created_at", m.created_at},
              {"edited_at", optional_json(m.edited_at)},
              {"pinned_at", optional_json(m.pinned_at)},
              {"pinned_by", optional_json(m.pinned_by)},
              {"reply_to_id", optional_json(m.reply_to_id)},
              {"forwarded_from", optional_json(m.forwarded_from)},
              {"is_deleted", lenient ? json(m.deleted ? 1 : 0) : json(m.deleted)},
              {"reactions", m.deleted ? json::array() : reactions_json(m, data, lenient)},
              {"context", optional_json(m.context)}};
  // Without attachments the server sends null, not an empty list.
  json attachments = nullptr;
  // Deletion leaves the attachments in the store, so they are held back here.
  if (!m.deleted && !m.attachments.empty()) {
    attachments = json::array();
    for (const auto& a : m.attachments) attachments.push_back(attachment_json(a, lenient));
  }
  out["attachments"] = attachments;
  if (m.reply_to_id) {
    // If the original is not found, only reply_to_id is sent. A deleted original is still quoted,
    // but with an empty body.
    if (const StoredMessage* original = store.find(*m.reply_to_id)) {
      out["reply_to"] = {{"id", original->id},
                         {"body", original->deleted ? std::string() : original->body},
                         {"user_id", original->user_id},
                         {"user_name", user_name(data, original->user_id)}};
    }
  }
  if (m.forwarded_from) {
    // The search covers all conversations, as the original may come from another chat; its
    // conversation_id tells which.
    if (const StoredMessage* original = store.find(*m.forwarded_from)) {
      out["forwarded_original"] = {{"id", original->id},
                                   {"body", original->body},
                                   {"user_id", original->user_id},
                                   {"user_name", user_name(data, original->user_id)},
                                   {"conversation_id", original->conversation_id}};
    }
  }
  if (!m.mentions.empty()) {
    json mentions = json::array();
    for (const auto& mention : m.mentions) {
      json entry = {{"type", mention.type}, {"user_id", optional_json(mention.user_id)}};
      entry["name"] = mention.user_id ? json(user_name(data, *mention.user_id)) : json(nullptr);
      mentions.push_back(entry);
    }
    out["mentions"] = mentions;
  }
  // A root has its own id here and takes the other branch, as do messages without a thread. With
  // root 5, reply 8 gets thread_id 5, while message 5 gets the summary.
  if (m.thread_id && *m.thread_id != m.id) {
    out["thread_id"] = *m.thread_id;
  } else {
    add_thread_summary(out, m, data, lenient);
  }
  return out;
}

// Unlike message_json(), this names the id "message_id" and carries neither reactions nor reply or
// thread fields.
json live_message_json(const StoredMessage& m, StateData& data) {
  json out = {{"conversation_id", m.conversation_id},
              {"message_id", m.id},
              {"user_id", m.user_id},
              {"user_name", user_name(data, m.user_id)},
              {"body", m.body},
              {"type", m.type},
              {"created_at", m.created_at},
              {"attachment", nullptr}};
  if (!m.attachments.empty()) {
    // The event has room for one attachment, so further ones are not sent.
    const auto& a = m.attachments.front();
    out["attachment"] = {{"filename", a.filename},
                         {"original_name", a.original_name},
                         {"mime_type", a.mime_type},
                         {"thumb_filename", optional_json(a.thumb_filename)},
                         {"caption", optional_json(a.caption)},
                         {"size", a.size},
                         {"width", optional_json(a.width)},
                         {"height", optional_json(a.height)},
                         {"waveform", optional_json(a.waveform)}};
  }
  return out;
}

TAVRIN_STATE_FIELDS(StoredAttachment, id, filename, original_name, thumb_filename, mime_type, size,
                    width, height, duration, waveform, caption)
TAVRIN_STATE_FIELDS(StoredReaction, emoji, users)
TAVRIN_STATE_FIELDS(StoredMention, user_id, type)
TAVRIN_STATE_FIELDS(StoredMessage, id, conversation_id, user_id, type, body, created_at,
                    reply_to_id, forwarded_from, edited_at, pinned_at, pinned_by, deleted,
                    thread_id, shown_in_channel, reactions, attachments, mentions, context)
TAVRIN_STATE_FIELDS(ReceiptTimes, last_read_at, delivered_at)
// Typing signals fade within seconds; the link previews are the server's fixed table.
TAVRIN_STATE_AREA(MessageData, messages, next_message_id, next_attachment_id, receipts)

}  // namespace tavrin_test
