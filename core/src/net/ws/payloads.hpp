/*
 * Pairs each payload struct with a Record specialisation that ties every member to its JSON key
 * and, where needed, its own decoder. Most records are filled in place as the base of a WsEvent
 * alternative; WsPresence and WsGroupRef are read into a temporary and only their id is passed on,
 * and WsAttachment sits inside a chat message. The choice of decoder in the table settles whether
 * a bad value falls back to a default or makes the record undecodable. A new member therefore
 * needs both a default here and an entry in its table.
 */
#pragma once
// Payload records of the live events. They are only ever decoded from the
// event's "data"; every field has a default, so an absent key never drops an
// event. Only a plain text field holding a non-string (null included) or a
// misshapen array makes a payload undecodable.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/flex.hpp"
#include "json/record.hpp"

namespace tavrin_core::net::ws {

// ---- message events ----

struct WsAttachment {
  std::string filename;
  std::string original_name;
  std::string mime_type;
  // None when the key is absent, so a missing thumbnail or caption can be told from an empty one,
  // which the plain texts above cannot show.
  std::optional<std::string> thumb_filename;
  std::optional<std::string> caption;
  std::int64_t size = 0;
  // Missing dimensions stay none, unlike `size`, which reads as 0 when absent.
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
  // Holds the decoded bytes, not the Base64 text of the payload; the decoder in the field table
  // converts it.
  std::optional<std::vector<std::uint8_t>> waveform;
  friend bool operator==(const WsAttachment&, const WsAttachment&) = default;
};

// The base of WsEvent::Message. Its texts are read leniently: a null `user_name` leaves an empty
// text here, while the same null in WsTyping drops the event.
struct WsChatMessage {
  // An absent id reads as 0, here and in the other records with plain integer ids, so a reader
  // cannot tell a missing id from a sent 0.
  std::int64_t conversation_id = 0;
  std::int64_t message_id = 0;
  std::int64_t user_id = 0;
  std::string user_name;
  std::string body;
  std::string type;
  std::string created_at;
  // None when there is no attachment and also when the one sent does not decode; the message
  // itself is kept in both cases.
  std::optional<WsAttachment> attachment;
  // WsEvent::Message declares no comparison of its own and is compared through this one. The
  // defaulted comparisons of WsEvent and ServerFrame depend on it, and likewise on those of the
  // other event records.
  friend bool operator==(const WsChatMessage&, const WsChatMessage&) = default;
};

struct WsTyping {
  std::int64_t conversation_id = 0;
  std::int64_t user_id = 0;
  std::string user_name;
  friend bool operator==(const WsTyping&, const WsTyping&) = default;
};

// The time stays the text the server sent; nothing here parses it or checks its form.
struct WsRead {
  std::int64_t conversation_id = 0;
  std::int64_t user_id = 0;
  std::string last_read_at;
  friend bool operator==(const WsRead&, const WsRead&) = default;
};

// Close to WsRead in shape but not interchangeable with it: the time has another member name, and
// that name is also the JSON key.
struct WsDelivered {
  std::int64_t conversation_id = 0;
  std::int64_t user_id = 0;
  std::string delivered_at;
  friend bool operator==(const WsDelivered&, const WsDelivered&) = default;
};

struct WsMessagePin {
  std::int64_t conversation_id = 0;
  std::int64_t message_id = 0;
  // Passed on as sent, with no check against a set of known words, so a listener has to cope with
  // unknown ones. The same holds for the action of a reaction.
  std::string action;
  friend bool operator==(const WsMessagePin&, const WsMessagePin&) = default;
};

struct WsReaction {
  std::int64_t conversation_id = 0;
  std::int64_t message_id = 0;
  std::int64_t user_id = 0;
  std::string user_name;
  std::string emoji;
  std::string action;
  friend bool operator==(const WsReaction&, const WsReaction&) = default;
};

struct WsMessageEdit {
  std::int64_t conversation_id = 0;
  std::int64_t message_id = 0;
  std::int64_t user_id = 0;
  // None means the key was absent, which differs from an empty text. A listener can thus tell a
  // body that was not sent from one edited to nothing.
  std::optional<std::string> body;
  std::optional<std::string> caption;
  // Three states: true, false and none for not given.
  std::optional<bool> caption_edit;
  friend bool operator==(const WsMessageEdit&, const WsMessageEdit&) = default;
};

// Ids only. Data of {} still decodes and yields an event whose ids are all 0.
struct WsMessageDelete {
  std::int64_t conversation_id = 0;
  std::int64_t message_id = 0;
  std::int64_t user_id = 0;
  friend bool operator==(const WsMessageDelete&, const WsMessageDelete&) = default;
};

struct WsThreadReply {
  std::int64_t conversation_id = 0;
  std::int64_t thread_id = 0;
  std::int64_t message_id = 0;
  friend bool operator==(const WsThreadReply&, const WsThreadReply&) = default;
};

// Carries no message content and no conversation id, only the two accounts and the message.
struct WsE2eMessage {
  std::int64_t recipient_account_id = 0;
  std::int64_t sender_account_id = 0;
  std::int64_t message_id = 0;
  friend bool operator==(const WsE2eMessage&, const WsE2eMessage&) = default;
};

// ---- conversation and presence events ----

struct WsConversationUpdate {
  std::int64_t conversation_id = 0;
  std::int64_t user_id = 0;
  std::string user_name;
  // A single changed item, beside the list form in `changes`. An update may fill either or both,
  // so change_list() is the way to read them together.
  std::optional<std::string> change;
  std::vector<std::string> changes;

  // The changed items: `changes` as they are, then `change` when it is
  // non-empty and not already among them. The views borrow from this update.
  std::vector<std::string_view> change_list() const;

  friend bool operator==(const WsConversationUpdate&, const WsConversationUpdate&) = default;
};

// The two texts differ in strictness: a null `user_name` drops the event, while a null `reason` is
// tolerated.
struct WsConversationDelete {
  std::int64_t conversation_id = 0;
  std::int64_t deleted_by = 0;
  std::string user_name;
  std::string reason;
  friend bool operator==(const WsConversationDelete&, const WsConversationDelete&) = default;
};

struct WsAccessRevoked {
  // An absent key gives an empty list, which looks the same as a list sent empty.
  std::vector<std::int64_t> user_ids;
  std::string reason;
  friend bool operator==(const WsAccessRevoked&, const WsAccessRevoked&) = default;
};

struct WsUserProfileUpdate {
  std::int64_t user_id = 0;
  std::string user_name;
  friend bool operator==(const WsUserProfileUpdate&, const WsUserProfileUpdate&) = default;
};

struct WsParticipantLeft {
  std::int64_t conversation_id = 0;
  std::int64_t user_id = 0;
  std::string user_name;
  friend bool operator==(const WsParticipantLeft&, const WsParticipantLeft&) = default;
};

struct WsRoleChanged {
  std::int64_t conversation_id = 0;
  std::int64_t user_id = 0;
  std::string role;
  std::int64_t changed_by = 0;
  friend bool operator==(const WsRoleChanged&, const WsRoleChanged&) = default;
};

struct WsAdminTransfer {
  std::int64_t conversation_id = 0;
  std::int64_t from_user_id = 0;
  std::int64_t to_user_id = 0;
  std::string user_name;
  friend bool operator==(const WsAdminTransfer&, const WsAdminTransfer&) = default;
};

// Every member is optional, so unlike in the other event records a missing id stays none and does
// not turn into 0.
struct WsActivity {
  std::optional<std::string> activity_type;
  std::optional<std::int64_t> actor_id;
  std::optional<std::string> actor_name;
  std::optional<std::int64_t> message_id;
  std::optional<std::int64_t> conversation_id;
  friend bool operator==(const WsActivity&, const WsActivity&) = default;
};

// Read by both the online and the offline event. It holds no state of its own, because the type
// text alone decides which of the two is meant.
struct WsPresence {
  std::int64_t user_id = 0;
  friend bool operator==(const WsPresence&, const WsPresence&) = default;
};

// Read by the four channel event types, which all need just the group.
struct WsGroupRef {
  std::int64_t group_id = 0;
  friend bool operator==(const WsGroupRef&, const WsGroupRef&) = default;
};

}  // namespace tavrin_core::net::ws

// ---- field tables ----
//
// Lenient fields and plain text fields carry .or_default(). A plain optional
// field without it is none when absent from an object but needs its position
// in an array (WsMessageEdit's body and caption, WsConversationUpdate's change,
// WsActivity's activity_type and actor_name).
namespace tavrin_core::json {

// `#key` makes the member name the JSON key as well, in all three macros, so renaming a member
// changes what is read from the server. The decoder names are unqualified and resolve in this
// namespace, which is why the macros are used only here and undefined at the end.
#define TAVRIN_WS_I64(R, key) field(#key, &R::key, de_flexible_i64).or_default()
// For texts that must not cost the event: a value that is no string gives the default instead of a
// failure.
#define TAVRIN_WS_TEXT(R, key) field(#key, &R::key, de_string_or_default).or_default()
// Uses the member type's standard decoding. The key may be absent, but a value of the wrong type
// fails the whole record. For example, {"user_name": 5} drops a typing event, while {} gives one
// with an empty name.
#define TAVRIN_WS_PLAIN(R, key) field(#key, &R::key).or_default()

// A wrong type in `thumb_filename` or `caption` makes the whole attachment undecodable. The chat
// message then arrives without an attachment.
template <>
struct Record<net::ws::WsAttachment> {
  using R = net::ws::WsAttachment;
  static constexpr std::string_view name = "WsAttachment";
  static constexpr auto fields = std::make_tuple(
      TAVRIN_WS_TEXT(R, filename), TAVRIN_WS_TEXT(R, original_name), TAVRIN_WS_TEXT(R, mime_type),
      TAVRIN_WS_PLAIN(R, thumb_filename), TAVRIN_WS_PLAIN(R, caption), TAVRIN_WS_I64(R, size),
      field("width", &R::width, de_flexible_i64_opt).or_default(),
      field("height", &R::height, de_flexible_i64_opt).or_default(),
      field("waveform", &R::waveform, de_optional_b64_bytes).or_default());
};

template <>
struct Record<net::ws::WsChatMessage> {
  using R = net::ws::WsChatMessage;
  static constexpr std::string_view name = "WsChatMessage";
  // The order of entries is the order of positions when the data is an array, in this and every
  // other table, so reordering them or inserting one in the middle changes how such data is read.
  static constexpr auto fields = std::make_tuple(
      TAVRIN_WS_I64(R, conversation_id), TAVRIN_WS_I64(R, message_id), TAVRIN_WS_I64(R, user_id),
      TAVRIN_WS_TEXT(R, user_name), TAVRIN_WS_TEXT(R, body), TAVRIN_WS_TEXT(R, type),
      TAVRIN_WS_TEXT(R, created_at),
      field("attachment", &R::attachment, de_lenient_opt<net::ws::WsAttachment>).or_default());
};

// `user_name` is strict here, unlike the one in WsChatMessage.
template <>
struct Record<net::ws::WsTyping> {
  using R = net::ws::WsTyping;
  static constexpr std::string_view name = "WsTyping";
  static constexpr auto fields = std::make_tuple(
      TAVRIN_WS_I64(R, conversation_id), TAVRIN_WS_I64(R, user_id), TAVRIN_WS_PLAIN(R, user_name));
};

template <>
struct Record<net::ws::WsRead> {
  using R = net::ws::WsRead;
  static constexpr std::string_view name = "WsRead";
  static constexpr auto fields =
      std::make_tuple(TAVRIN_WS_I64(R, conversation_id), TAVRIN_WS_I64(R, user_id),
                      TAVRIN_WS_PLAIN(R, last_read_at));
};

template <>
struct Record<net::ws::WsDelivered> {
  using R = net::ws::WsDelivered;
  static constexpr std::string_view name = "WsDelivered";
  static constexpr auto fields =
      std::make_tuple(TAVRIN_WS_I64(R, conversation_id), TAVRIN_WS_I64(R, user_id),
                      TAVRIN_WS_PLAIN(R, delivered_at));
};

template <>
struct Record<net::ws::WsMessagePin> {
  using R = net::ws::WsMessagePin;
  static constexpr std::string_view name = "WsMessagePin";
  static constexpr auto fields = std::make_tuple(
      TAVRIN_WS_I64(R, conversation_id), TAVRIN_WS_I64(R, message_id), TAVRIN_WS_PLAIN(R, action));
};

// All three texts are strict, so one null among them drops the reaction.
template <>
struct Record<net::ws::WsReaction> {
  using R = net::ws::WsReaction;
  static constexpr std::string_view name = "WsReaction";
  static constexpr auto fields = std::make_tuple(
      TAVRIN_WS_I64(R, conversation_id), TAVRIN_WS_I64(R, message_id), TAVRIN_WS_I64(R, user_id),
      TAVRIN_WS_PLAIN(R, user_name), TAVRIN_WS_PLAIN(R, emoji), TAVRIN_WS_PLAIN(R, action));
};

template <>
struct Record<net::ws::WsMessageEdit> {
  using R = net::ws::WsMessageEdit;
  static constexpr std::string_view name = "WsMessageEdit";
  // `body` and `caption` take positions four and five without a default. An array therefore needs
  // at least five elements, such as [7, 42, 3, "hi", null], and only `caption_edit` may be left
  // off its end.
  static constexpr auto fields = std::make_tuple(
      TAVRIN_WS_I64(R, conversation_id), TAVRIN_WS_I64(R, message_id), TAVRIN_WS_I64(R, user_id),
      field("body", &R::body), field("caption", &R::caption),
      field("caption_edit", &R::caption_edit, de_flexible_bool_opt).or_default());
};

template <>
struct Record<net::ws::WsMessageDelete> {
  using R = net::ws::WsMessageDelete;
  static constexpr std::string_view name = "WsMessageDelete";
  static constexpr auto fields = std::make_tuple(
      TAVRIN_WS_I64(R, conversation_id), TAVRIN_WS_I64(R, message_id), TAVRIN_WS_I64(R, user_id));
};

template <>
struct Record<net::ws::WsThreadReply> {
  using R = net::ws::WsThreadReply;
  static constexpr std::string_view name = "WsThreadReply";
  static constexpr auto fields = std::make_tuple(
      TAVRIN_WS_I64(R, conversation_id), TAVRIN_WS_I64(R, thread_id), TAVRIN_WS_I64(R, message_id));
};

template <>
struct Record<net::ws::WsE2eMessage> {
  using R = net::ws::WsE2eMessage;
  static constexpr std::string_view name = "WsE2eMessage";
  static constexpr auto fields =
      std::make_tuple(TAVRIN_WS_I64(R, recipient_account_id), TAVRIN_WS_I64(R, sender_account_id),
                      TAVRIN_WS_I64(R, message_id));
};

template <>
struct Record<net::ws::WsConversationUpdate> {
  using R = net::ws::WsConversationUpdate;
  static constexpr std::string_view name = "WsConversationUpdate";
  // `change` is the fourth position and has no default, so an array needs at least four elements;
  // `changes` may be left off. A `changes` that is present but is not an array of strings drops
  // the event.
  static constexpr auto fields = std::make_tuple(
      TAVRIN_WS_I64(R, conversation_id), TAVRIN_WS_I64(R, user_id), TAVRIN_WS_PLAIN(R, user_name),
      field("change", &R::change), TAVRIN_WS_PLAIN(R, changes));
};

template <>
struct Record<net::ws::WsConversationDelete> {
  using R = net::ws::WsConversationDelete;
  static constexpr std::string_view name = "WsConversationDelete";
  static constexpr auto fields =
      std::make_tuple(TAVRIN_WS_I64(R, conversation_id), TAVRIN_WS_I64(R, deleted_by),
                      TAVRIN_WS_PLAIN(R, user_name), TAVRIN_WS_TEXT(R, reason));
};

template <>
struct Record<net::ws::WsAccessRevoked> {
  using R = net::ws::WsAccessRevoked;
  static constexpr std::string_view name = "WsAccessRevoked";
  // `reason` is strict here, though lenient in WsConversationDelete, so a null reason drops this
  // event but not that one.
  static constexpr auto fields =
      std::make_tuple(field("user_ids", &R::user_ids, de_flexible_i64_vec).or_default(),
                      TAVRIN_WS_PLAIN(R, reason));
};

template <>
struct Record<net::ws::WsUserProfileUpdate> {
  using R = net::ws::WsUserProfileUpdate;
  static constexpr std::string_view name = "WsUserProfileUpdate";
  static constexpr auto fields =
      std::make_tuple(TAVRIN_WS_I64(R, user_id), TAVRIN_WS_PLAIN(R, user_name));
};

template <>
struct Record<net::ws::WsParticipantLeft> {
  using R = net::ws::WsParticipantLeft;
  static constexpr std::string_view name = "WsParticipantLeft";
  static constexpr auto fields = std::make_tuple(
      TAVRIN_WS_I64(R, conversation_id), TAVRIN_WS_I64(R, user_id), TAVRIN_WS_PLAIN(R, user_name));
};

template <>
struct Record<net::ws::WsRoleChanged> {
  using R = net::ws::WsRoleChanged;
  static constexpr std::string_view name = "WsRoleChanged";
  // `changed_by` stands last, after the role, so in array form the two user ids are not
  // neighbours.
  static constexpr auto fields =
      std::make_tuple(TAVRIN_WS_I64(R, conversation_id), TAVRIN_WS_I64(R, user_id),
                      TAVRIN_WS_PLAIN(R, role), TAVRIN_WS_I64(R, changed_by));
};

template <>
struct Record<net::ws::WsAdminTransfer> {
  using R = net::ws::WsAdminTransfer;
  static constexpr std::string_view name = "WsAdminTransfer";
  static constexpr auto fields =
      std::make_tuple(TAVRIN_WS_I64(R, conversation_id), TAVRIN_WS_I64(R, from_user_id),
                      TAVRIN_WS_I64(R, to_user_id), TAVRIN_WS_PLAIN(R, user_name));
};

template <>
struct Record<net::ws::WsActivity> {
  using R = net::ws::WsActivity;
  static constexpr std::string_view name = "WsActivity";
  // `actor_name` is the last entry without a default, in third position, so an array needs at
  // least three elements. The ids are lenient, but a number in `activity_type` or `actor_name`
  // drops the event.
  static constexpr auto fields = std::make_tuple(
      field("activity_type", &R::activity_type),
      field("actor_id", &R::actor_id, de_flexible_i64_opt).or_default(),
      field("actor_name", &R::actor_name),
      field("message_id", &R::message_id, de_flexible_i64_opt).or_default(),
      field("conversation_id", &R::conversation_id, de_flexible_i64_opt).or_default());
};

template <>
struct Record<net::ws::WsPresence> {
  using R = net::ws::WsPresence;
  static constexpr std::string_view name = "WsPresence";
  // Being the only field and a lenient one, a missing id still gives a presence event, for user 0.
  static constexpr auto fields = std::make_tuple(TAVRIN_WS_I64(R, user_id));
};

template <>
struct Record<net::ws::WsGroupRef> {
  using R = net::ws::WsGroupRef;
  static constexpr std::string_view name = "WsGroupRef";
  // An object without `group_id` likewise decodes, and the listener gets a channel event for group
  // 0.
  static constexpr auto fields = std::make_tuple(TAVRIN_WS_I64(R, group_id));
};

#undef TAVRIN_WS_I64
#undef TAVRIN_WS_TEXT
#undef TAVRIN_WS_PLAIN

}  // namespace tavrin_core::json
