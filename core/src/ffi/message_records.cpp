/*
 * Turns message-related server values into the flat records handed to the application. Each to_ffi
 * overload takes its argument by value, so it can move strings and lists out and copy just the
 * plain numbers and ids. The message conversion is the composite one: it builds reactions itself,
 * sends attachments through to_ffi_list, which calls the attachment overload for each element, and
 * asks cloud_card_of for a card. No state is shared between calls, so the overloads can be used in
 * any order.
 */
#include "ffi/message_records.hpp"

#include "ffi/record_lists.hpp"

#include <string>
#include <utility>

namespace tavrin_core::ffi {

FfiAttachment to_ffi(models::Attachment attachment) {
  return FfiAttachment{.id = attachment.id,
                       .filename = std::move(attachment.filename),
                       .original_name = std::move(attachment.original_name),
                       .mime_type = std::move(attachment.mime_type),
                       .size = attachment.size,
                       .width = attachment.width,
                       .height = attachment.height,
                       .duration = attachment.duration,
                       .waveform = std::move(attachment.waveform),
                       .file_url = std::move(attachment.file_url),
                       .thumb_url = std::move(attachment.thumb_url),
                       .caption = std::move(attachment.caption)};
}

// Several optional wire values are flattened here, so the application cannot tell absent from
// default. A message without is_deleted, thread_reply_count and attachments arrives as false, 0
// and an empty list, the same as one that sent exactly those values.
FfiMessage to_ffi(models::Message message) {
  std::vector<FfiReaction> reactions;
  reactions.reserve(message.reactions.size());
  // The loop variable is a non-const reference so that the moves really empty the wire entries; a
  // const one would silently copy every emoji and user list. Entries are not merged: two with the
  // same emoji stay two.
  for (auto& reaction : message.reactions) {
    reactions.push_back({std::move(reaction.emoji), std::move(reaction.users)});
  }
  // The context is only read to derive the card; its text has no field of its own in the record
  // built below.
  auto cloud_card = cloud_card_of(message.context);
  // Designated initializers must follow the declaration order of FfiMessage, so a new field goes
  // at its declared place, not at the end.
  return FfiMessage{.id = message.id,
                    .conversation_id = message.conversation_id,
                    .user_id = message.user_id,
                    .user_name = std::move(message.user_name),
                    .kind = std::string(models::wire_name(message.type)),
                    .body = std::move(message.body),
                    .created_at = std::move(message.created_at),
                    .edited_at = std::move(message.edited_at),
                    .reply_to_id = message.reply_to_id,
                    .is_deleted = message.is_deleted.value_or(false),
                    .reactions = std::move(reactions),
                    .attachments = message.attachments
                                       ? to_ffi_list(std::move(*message.attachments))
                                       : std::vector<FfiAttachment>{},
                    .thread_id = message.thread_id,
                    .thread_count = message.thread_reply_count.value_or(0),
                    // Any text marks the message pinned, the empty one included.
                    .is_pinned = message.pinned_at.has_value(),
                    .cloud_card = std::move(cloud_card)};
}

FfiSearchResult to_ffi(models::SearchResult hit) {
  return FfiSearchResult{.message_id = hit.id,
                         .conversation_id = hit.conversation_id,
                         .user_id = hit.user_id,
                         .user_name = std::move(hit.user_name),
                         .body = std::move(hit.body),
                         .created_at = std::move(hit.created_at),
                         .conv_type = std::move(hit.conv_type),
                         .conv_name = std::move(hit.conv_name)};
}

FfiReadStatus to_ffi(api::responses::ReadStatusEntry entry) {
  return FfiReadStatus{.user_id = entry.user_id,
                       .name = std::move(entry.name),
                       .last_read_at = std::move(entry.last_read_at),
                       .delivered_at = std::move(entry.delivered_at)};
}

FfiLinkPreview to_ffi(api::responses::LinkPreview preview) {
  return FfiLinkPreview{.url = std::move(preview.url),
                        .title = std::move(preview.title),
                        .description = std::move(preview.description),
                        .image_url = std::move(preview.image_url)};
}

// The name falls back in two steps: channel_name, then conv_name, then an empty text. With no
// channel_name and conv_name "Team" the result is "Team"; with neither it is "".
FfiActivity to_ffi(models::Activity activity) {
  // Presence decides: an empty channel name still hides the conversation's.
  std::string conversation_name = activity.channel_name ? std::move(*activity.channel_name)
                                  : activity.conv_name  ? std::move(*activity.conv_name)
                                                        : std::string();
  // Unread means that read_at is absent. Its content is not examined, so even an empty read_at
  // counts as read.
  return FfiActivity{.id = activity.id,
                     .kind = std::move(activity.type),
                     .actor_id = activity.actor_id,
                     .actor_name = std::move(activity.actor_name),
                     .message_id = activity.message_id,
                     .message_body = std::move(activity.message_body),
                     .conversation_id = activity.conversation_id,
                     .conversation_name = std::move(conversation_name),
                     .created_at = std::move(activity.created_at),
                     .is_unread = !activity.read_at.has_value()};
}

}  // namespace tavrin_core::ffi
