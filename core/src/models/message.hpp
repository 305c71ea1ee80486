/*
 * Describes a chat message with its reply, forward, mentions, reactions, attachments and thread
 * data, and tells the JSON layer how to read each part. Message is the root: its members hold the
 * other structs, and its Record names the keys they arrive under. Apart from Reaction, which has a
 * hand-written decode, the types use tables of key, member, reader and default. Mentions also go
 * the other way, through to_json.
 */
#pragma once
// A chat message and its parts as the server sends them. Absence is kept
// distinct from 0, false and empty lists; the facade chooses what to show.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/flex.hpp"
#include "json/record.hpp"

namespace tavrin_core::models {

// The message kinds; every string but the first three reads as Unknown.
enum class MessageType { Text, File, System, Unknown };

// The text behind a kind, a view of a string literal that stays valid for the whole run. Reading
// compares against it too, so changing a name changes what is accepted.
std::string_view wire_name(MessageType type);

struct ReplyInfo {
  std::int64_t id = 0;
  std::string body;
  std::int64_t user_id = 0;
  std::string user_name;
  friend bool operator==(const ReplyInfo&, const ReplyInfo&) = default;
};

struct ForwardInfo {
  std::int64_t id = 0;
  std::string body;
  std::int64_t user_id = 0;
  std::string user_name;
  std::optional<std::int64_t> conversation_id;
  friend bool operator==(const ForwardInfo&, const ForwardInfo&) = default;
};

struct Mention {
  std::optional<std::int64_t> user_id;
  std::optional<std::string> name;
  // Must match the fallback in Record<Mention>, so that a mention built in code and one read
  // without a type are equal.
  std::string type = "user";
  friend bool operator==(const Mention&, const Mention&) = default;
};

struct ThreadParticipant {
  std::int64_t user_id = 0;
  std::string name;
  friend bool operator==(const ThreadParticipant&, const ThreadParticipant&) = default;
};

// One emoji and the users who gave it; read by hand, never fails.
struct Reaction {
  std::string emoji;
  std::vector<std::int64_t> users;
  // The order of users counts: {3, 5} and {5, 3} make unequal reactions.
  friend bool operator==(const Reaction&, const Reaction&) = default;
};

// Members of a plain type fall back to 0 or "", so a size of 0 may mean an empty file or no size
// sent; width, height and duration keep that difference.
struct Attachment {
  std::int64_t id = 0;
  std::string filename;
  std::string original_name;
  std::optional<std::string> thumb_filename;
  std::string mime_type;
  std::int64_t size = 0;
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
  std::optional<std::int64_t> duration;
  // Raw bytes in memory; in JSON they go through de_optional_b64_bytes and not the plain list
  // reader.
  std::optional<std::vector<std::uint8_t>> waveform;
  std::optional<std::string> file_url;
  std::optional<std::string> thumb_url;
  std::optional<std::string> caption;
  friend bool operator==(const Attachment&, const Attachment&) = default;
};

// Owns all its parts by value, so a copy is deep and shares nothing with the original.
struct Message {
  std::int64_t id = 0;
  std::int64_t conversation_id = 0;
  std::int64_t user_id = 0;
  std::string user_name;
  MessageType type = MessageType::Unknown;
  std::string body;
  std::optional<std::int64_t> reply_to_id;
  // Read from its own key, independently of reply_to_id: either can be present without the other,
  // so test the one that is used.
  std::optional<ReplyInfo> reply_to;
  std::optional<std::int64_t> forwarded_from;
  std::optional<ForwardInfo> forwarded_original;
  std::optional<std::string> edited_at;
  std::optional<std::string> pinned_at;
  std::optional<std::int64_t> pinned_by;
  std::string created_at;
  // A plain list, unlike attachments: no reactions and no reactions key both end as an empty list.
  std::vector<Reaction> reactions;
  std::optional<std::vector<Attachment>> attachments;
  // A stored false still makes the optional test true, so look at the value: value_or(false) gives
  // false for both none and false.
  std::optional<bool> is_deleted;
  std::optional<std::int64_t> thread_id;
  std::optional<std::int64_t> thread_reply_count;
  std::optional<std::string> thread_last_reply_at;
  std::optional<std::vector<ThreadParticipant>> thread_participants;
  std::optional<std::vector<Mention>> mentions;
  std::optional<std::string> context;  // JSON text, kept unparsed
  // Includes context as raw text: two contexts that differ only in white space make the messages
  // unequal.
  friend bool operator==(const Message&, const Message&) = default;
};

// A kind is a string, or (an older server form) a map whose single key is the
// kind and whose value is null.
json::Decoded<MessageType> read_message_type(const json::Json& value);

// The mentions a request carries: type and user only, the server fills in names.
json::Json to_json(const std::vector<Mention>& mentions);

}  // namespace tavrin_core::models

namespace tavrin_core::json {

template <>
struct Record<models::ReplyInfo> {
  using R = models::ReplyInfo;
  static constexpr std::string_view name = "ReplyInfo";
  static constexpr auto fields = std::make_tuple(
      field("id", &R::id, de_flexible_i64).or_default(), field("body", &R::body).or_default(),
      field("user_id", &R::user_id, de_flexible_i64).or_default(),
      field("user_name", &R::user_name).or_default());
};

template <>
struct Record<models::ForwardInfo> {
  using R = models::ForwardInfo;
  static constexpr std::string_view name = "ForwardInfo";
  static constexpr auto fields = std::make_tuple(
      field("id", &R::id, de_flexible_i64).or_default(), field("body", &R::body).or_default(),
      field("user_id", &R::user_id, de_flexible_i64).or_default(),
      field("user_name", &R::user_name).or_default(),
      field("conversation_id", &R::conversation_id, de_flexible_i64_opt).or_default());
};

template <>
struct Record<models::Mention> {
  using R = models::Mention;
  static constexpr std::string_view name = "Mention";
  // The type default is a function because a default std::string would be "", not "user". The
  // unary plus makes the lambda a plain function pointer.
  static constexpr auto fields = std::make_tuple(
      field("user_id", &R::user_id, de_flexible_i64_opt).or_default(), field("name", &R::name),
      field("type", &R::type).or_default(+[] { return std::string("user"); }));
};

template <>
struct Record<models::ThreadParticipant> {
  using R = models::ThreadParticipant;
  static constexpr std::string_view name = "ThreadParticipant";
  // An entry without an id is kept with user_id 0, whereas Reaction drops a user it cannot read.
  static constexpr auto fields =
      std::make_tuple(field("user_id", &R::user_id, de_flexible_i64).or_default(),
                      field("name", &R::name).or_default());
};

// The one Record here without a fields tuple: users may mix plain ids and objects, and decode
// sorts that out entry by entry.
template <>
struct Record<models::Reaction> {
  static Decoded<models::Reaction> decode(const Json& value);
};

template <>
struct Record<models::Attachment> {
  using R = models::Attachment;
  static constexpr std::string_view name = "Attachment";
  // A mistyped key here still compiles; the member then just looks absent, so compare keys with
  // what the server sends.
  static constexpr auto fields = std::make_tuple(
      field("id", &R::id, de_flexible_i64).or_default(),
      field("filename", &R::filename).or_default(),
      field("original_name", &R::original_name).or_default(),
      field("thumb_filename", &R::thumb_filename), field("mime_type", &R::mime_type).or_default(),
      field("size", &R::size, de_flexible_i64).or_default(),
      field("width", &R::width, de_flexible_i64_opt).or_default(),
      field("height", &R::height, de_flexible_i64_opt).or_default(),
      field("duration", &R::duration, de_flexible_i64_opt).or_default(),
      field("waveform", &R::waveform, de_optional_b64_bytes).or_default(),
      field("file_url", &R::file_url), field("thumb_url", &R::thumb_url),
      field("caption", &R::caption));
};

template <>
struct Record<models::Message> {
  using R = models::Message;
  static constexpr std::string_view name = "Message";
  // user_name has a reader of its own, de_string_or_default, while the other texts use the plain
  // one. type takes read_message_type, so both the string and the map form are accepted.
  static constexpr auto fields = std::make_tuple(
      field("id", &R::id, de_flexible_i64).or_default(),
      field("conversation_id", &R::conversation_id, de_flexible_i64).or_default(),
      field("user_id", &R::user_id, de_flexible_i64).or_default(),
      field("user_name", &R::user_name, de_string_or_default).or_default(),
      field("type", &R::type, models::read_message_type).or_default(+[] {
        // The first enumerator is Text, so a value-initialized default would make a message with
        // no type pass for plain text.
        return models::MessageType::Unknown;
      }),
      field("body", &R::body).or_default(),
      field("reply_to_id", &R::reply_to_id, de_flexible_i64_opt).or_default(),
      field("reply_to", &R::reply_to),
      field("forwarded_from", &R::forwarded_from, de_flexible_i64_opt).or_default(),
      field("forwarded_original", &R::forwarded_original), field("edited_at", &R::edited_at),
      field("pinned_at", &R::pinned_at),
      field("pinned_by", &R::pinned_by, de_flexible_i64_opt).or_default(),
      field("created_at", &R::created_at).or_default(),
      field("reactions", &R::reactions).or_default(), field("attachments", &R::attachments),
      field("is_deleted", &R::is_deleted, de_flexible_bool_opt).or_default(),
      field("thread_id", &R::thread_id, de_flexible_i64_opt).or_default(),
      field("thread_reply_count", &R::thread_reply_count, de_flexible_i64_opt).or_default(),
      field("thread_last_reply_at", &R::thread_last_reply_at),
      field("thread_participants", &R::thread_participants), field("mentions", &R::mentions),
      field("context", &R::context).or_default());
};

}  // namespace tavrin_core::json
