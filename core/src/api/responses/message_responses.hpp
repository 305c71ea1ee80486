/*
 * Value types for message pages, threads, sent messages, read states and link previews, with
 * Record specializations that read them. Message content is delegated to models::Message, so this
 * code sets just the envelope around it. A single message is required where the answer is about
 * that message, while lists default to empty. Paging hints and previews stay optional so that a
 * caller can see when the server gave none.
 */
#pragma once
// The answers of the message and thread actions: pages of messages, the stored
// message of a send, a thread, read states and link previews.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/flex.hpp"
#include "json/record.hpp"
#include "models/message.hpp"

namespace tavrin_core::api::responses {

// Data of "messages" and "pinned_messages".
struct MessagesResponse {
  std::vector<models::Message> messages;
  // nullopt is neither yes nor no: the server did not report it. Read the contained value when
  // paging, because testing the optional itself is also true for an engaged false.
  std::optional<bool> has_more;
  friend bool operator==(const MessagesResponse&, const MessagesResponse&) = default;
};

// Data of "thread_replies".
struct ThreadRepliesResponse {
  // Held apart from replies, and the parser does not remove it from that list if the server
  // includes it there too.
  models::Message root_message;
  std::vector<models::Message> replies;
  std::optional<bool> has_more;
  friend bool operator==(const ThreadRepliesResponse&, const ThreadRepliesResponse&) = default;
};

// Data of "send", "thread_reply" and "forward".
struct SendMessageResponse {
  models::Message message;
  friend bool operator==(const SendMessageResponse&, const SendMessageResponse&) = default;
};

// The read and delivery state of one member of a conversation.
struct ReadStatusEntry {
  // Becomes 0 when absent, so an entry without an id still parses but cannot be matched to a
  // member.
  std::int64_t user_id = 0;
  std::string name;
  // The two times are independent and stay as text. The parser does not infer a delivery from a
  // read, so last_read_at may be set while delivered_at is nullopt.
  std::optional<std::string> last_read_at;
  std::optional<std::string> delivered_at;
  friend bool operator==(const ReadStatusEntry&, const ReadStatusEntry&) = default;
};

// Data of "read_status".
struct ReadStatusResponse {
  std::vector<ReadStatusEntry> statuses;
  friend bool operator==(const ReadStatusResponse&, const ReadStatusResponse&) = default;
};

// Any part can be missing on its own, url included, so a display needs a fallback for each.
struct LinkPreview {
  std::optional<std::string> url;
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<std::string> image_url;
  friend bool operator==(const LinkPreview&, const LinkPreview&) = default;
};

// Data of "link_preview"; no preview when the server found none.
struct LinkPreviewResponse {
  // An engaged value may still be blank: {"preview": {}} gives a LinkPreview with four nullopt
  // members, unlike {"preview": null}, which gives nullopt.
  std::optional<LinkPreview> preview;
  friend bool operator==(const LinkPreviewResponse&, const LinkPreviewResponse&) = default;
};

}  // namespace tavrin_core::api::responses

namespace tavrin_core::json {

template <>
struct Record<api::responses::MessagesResponse> {
  using R = api::responses::MessagesResponse;
  static constexpr std::string_view name = "MessagesResponse";
  // An answer of {} is an empty page with has_more at nullopt, not an error.
  static constexpr auto fields =
      std::make_tuple(field("messages", &R::messages).or_default(),
                      field("has_more", &R::has_more, de_flexible_bool_opt).or_default());
};

template <>
struct Record<api::responses::ThreadRepliesResponse> {
  using R = api::responses::ThreadRepliesResponse;
  static constexpr std::string_view name = "ThreadRepliesResponse";
  // The root message is required, while a thread without "replies" is valid and has an empty list.
  static constexpr auto fields = std::make_tuple(
      field("root_message", &R::root_message), field("replies", &R::replies).or_default(),
      field("has_more", &R::has_more, de_flexible_bool_opt).or_default());
};

template <>
struct Record<api::responses::SendMessageResponse> {
  using R = api::responses::SendMessageResponse;
  static constexpr std::string_view name = "SendMessageResponse";
  // Required, so a parsed answer contains a message object that the server sent, not a default
  // one.
  static constexpr auto fields = std::make_tuple(field("message", &R::message));
};

template <>
struct Record<api::responses::ReadStatusEntry> {
  using R = api::responses::ReadStatusEntry;
  static constexpr std::string_view name = "ReadStatusEntry";
  // The array form needs all four elements because it ends in plain optionals; a member who has
  // read nothing is still sent with null in those places.
  static constexpr auto fields =
      std::make_tuple(field("user_id", &R::user_id, de_flexible_i64).or_default(),
                      field("name", &R::name).or_default(), field("last_read_at", &R::last_read_at),
                      field("delivered_at", &R::delivered_at));
};

template <>
struct Record<api::responses::ReadStatusResponse> {
  using R = api::responses::ReadStatusResponse;
  static constexpr std::string_view name = "ReadStatusResponse";
  static constexpr auto fields = std::make_tuple(field("statuses", &R::statuses).or_default());
};

template <>
struct Record<api::responses::LinkPreview> {
  using R = api::responses::LinkPreview;
  static constexpr std::string_view name = "LinkPreview";
  // As an object, each key may be left out. As an array, all four places are needed, with null for
  // a part that is missing.
  static constexpr auto fields =
      std::make_tuple(field("url", &R::url), field("title", &R::title),
                      field("description", &R::description), field("image_url", &R::image_url));
};

template <>
struct Record<api::responses::LinkPreviewResponse> {
  using R = api::responses::LinkPreviewResponse;
  static constexpr std::string_view name = "LinkPreviewResponse";
  // Both {} and {"preview": null} mean no preview. The array form has to say so as [null], since a
  // plain optional needs its place there.
  static constexpr auto fields = std::make_tuple(field("preview", &R::preview));
};

}  // namespace tavrin_core::json
