#pragma once
// The server's messages: every conversation's messages in id order, with
// replies, threads, reactions, pins, edits, deletions, read and delivery
// times, typing signals and a fixed table of link previews. Reached through
// `StateData::area<MessageData>()` inside `ServerState::with`.
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/server_state.hpp"

namespace tavrin_test {

struct StoredAttachment {
  std::int64_t id = 0;
  std::string filename;
  std::string original_name;
  std::optional<std::string> thumb_filename{};
  std::string mime_type;
  std::int64_t size = 0;
  std::optional<std::int64_t> width{};
  std::optional<std::int64_t> height{};
  std::optional<std::int64_t> duration{};
  std::optional<std::string> waveform{};  // base64, as it travels
  std::optional<std::string> caption{};
};

struct StoredReaction {
  std::string emoji;
  std::vector<std::int64_t> users;  // in the order they reacted
};

struct StoredMention {
  std::optional<std::int64_t> user_id;
  std::string type = "user";
};

struct StoredMessage {
  std::int64_t id = 0;
  std::int64_t conversation_id = 0;
  std::int64_t user_id = 0;
  std::string type = "text";  // "text", "file" or "system"
  std::string body{};
  std::string created_at;
  std::optional<std::int64_t> reply_to_id{};
  std::optional<std::int64_t> forwarded_from{};  // the original message
  std::optional<std::string> edited_at{};
  std::optional<std::string> pinned_at{};
  std::optional<std::int64_t> pinned_by{};
  bool deleted = false;
  // A reply: its thread's root. A root with replies: its own id.
  std::optional<std::int64_t> thread_id{};
  bool shown_in_channel = true;  // false for thread replies not also sent to the channel
  std::vector<StoredReaction> reactions{};
  std::vector<StoredAttachment> attachments{};
  std::vector<StoredMention> mentions{};
  std::optional<std::string> context{};  // JSON text
};

struct ReceiptTimes {
  std::optional<std::string> last_read_at;
  std::optional<std::string> delivered_at;
};

struct TypingSignal {
  std::int64_t conversation_id = 0;
  std::int64_t user_id = 0;
  std::string at;
};

struct LinkPreviewRow {
  std::string url;
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<std::string> image_url;
};

struct MessageData {
  std::vector<StoredMessage> messages;  // ascending id
  std::int64_t next_message_id = 1;
  std::int64_t next_attachment_id = 1;
  // (conversation, user) -> read and delivery times
  std::map<std::pair<std::int64_t, std::int64_t>, ReceiptTimes> receipts;
  std::vector<TypingSignal> typing;
  std::vector<LinkPreviewRow> link_previews = default_link_previews();

  StoredMessage* find(std::int64_t id);
  // Stores `message` with the next id (and attachment ids); returns the stored copy.
  StoredMessage& add(StoredMessage message);
  // Messages of one conversation shown in its timeline, ascending id.
  std::vector<const StoredMessage*> timeline(std::int64_t conversation_id) const;
  std::vector<const StoredMessage*> replies_of(std::int64_t root_id) const;

  static std::vector<LinkPreviewRow> default_link_previews();
};

// The current time as the server writes it: "YYYY-MM-DD HH:MM:SS" in UTC.
// A moment as the server writes it: "YYYY-MM-DD HH:MM:SS", UTC.
std::string server_time(std::time_t when);
std::string server_time_now();

// A message as the "messages" and "send" answers show it. `lenient` writes
// some values in the server's looser forms (identifiers and counts as strings,
// flags as numbers) so clients meet them too.
nlohmann::json message_json(const StoredMessage& message, StateData& data, bool lenient = false);

// The demo account's messages; runs after the users and conversations are
// seeded (missing demo chats are opened here).
void seed_demo_messages(ServerState& state);

// The data of the live "messenger-message" event for `message`.
nlohmann::json live_message_json(const StoredMessage& message, StateData& data);

}  // namespace tavrin_test
